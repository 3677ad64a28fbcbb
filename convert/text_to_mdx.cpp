/*
 * text_to_mdx.cpp - ConvertVrexTab2MDX: read the statement, write the file.
 */
#include "convert/text_to_mdx.h"

#include "convert/grid_table.h"
#include "convert/mdx_writer.h"
#include "convert/table_text.h"

namespace {

int ReadStatement(const char *text, GridTable &table)
{
    try {
        return ReadTableStatement(text, table);
    } catch (...) { // allocation: the text cannot be held
        return 0;
    }
}

int WriteFile(const char *path, const GridTable &table)
{
    try {
        return WriteMDXFile(path, table);
    } catch (...) { // allocation; the file is discarded
        return 0;
    }
}

} // namespace

int TextToMdx(const char *text, const char *mdxPath)
{
    GridTable table;
    if (!ReadStatement(text, table))
        return 1;
    if (!WriteFile(mdxPath, table))
        return 2;
    return 0;
}
