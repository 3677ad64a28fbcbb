/*
 * fuzz_mdx_to_text.cpp - an MDX file read and written as a statement (the
 * body of ConvertMDX2VrexTab), plainly and, in the current build, in
 * column mode.
 *
 * Input: the first byte chooses the column-mode count (independent
 * columns -3 .. 4, so that the refused counts are met too), the rest is
 * the file.  Every input is converted plainly (-1) and, where the build
 * has it, in column mode.
 */
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "build_config.h"
#include "convert/mdx_to_text.h"
#include "fuzz_scratch.h"
#include "support/conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int columns = data[0] % 8 - 3;
    const std::string mdx = ScratchFile("in.mdx");
    const std::string tab = ScratchFile("out.tab");
    if (!WriteBytes(mdx, data + 1, size - 1))
        return 0;
    support::MdxToTextFile(mdx.c_str(), tab.c_str(), -1);
    if (support::kHasColumnMode && columns != -1)
        support::MdxToTextFile(mdx.c_str(), tab.c_str(), columns);
    return 0;
}
