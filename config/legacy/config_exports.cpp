/*
 * Exports of the legacy build only: ConvertMDX2VrexTab without column mode
 * (a form-A file is always read plainly).
 */
#include "convert/mdx_to_text.h"
#include "exports/export.h"
#include "tarsolin.h"

TARSOLIN_EXPORT int ConvertMDX2VrexTab(const char *mdxPath,
                                       const char *tablePath)
{
    return Guarded(1, [&] { return MdxToText(mdxPath, tablePath, -1); });
}
