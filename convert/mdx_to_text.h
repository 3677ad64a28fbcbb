/*
 * mdx_to_text.h - MDX file to table statement text.
 */
#ifndef TARSOLIN_MDX_TO_TEXT_H
#define TARSOLIN_MDX_TO_TEXT_H

#include "convert/grid_table.h"

class MdxSource;

// Body of ConvertMDX2VrexTab: 0 written, 1 MDX input unusable (or its
// samples not assembled into a grid), 2 output not written (the path not
// writable, or an error while writing or closing; an existing file is then
// left as it was).
// independentColumns -1 reads a form-A file plainly; the legacy build
// always passes -1.  Nothing is thrown.
int MdxToText(const char *mdxPath, const char *tablePath,
              int independentColumns);

// Reads the MDX file at mdxPath through source into the empty table:
//   form T: the X vectors as axes, the other channels as dependents;
//   form A, independentColumns -1: channel 0 as the axis, the others as
//           dependents;
//   form A, any other independentColumns k (current build only): all
//           channels as sample columns, the first k independent, the
//           others dependent, assembled into a grid.
// False when the header or the data is not read, the item count is 0, a
// plain table is incomplete (no dependent channel, or in form T an item
// count other than the product of the X-vector lengths), or the grid
// assembly fails.  May throw (memory); the table then holds part of it.
bool ReadMdxTable(MdxSource &source, const char *mdxPath,
                  int independentColumns, GridTable *table);

#endif
