/*
 * mdx_to_text.h - MDX file to table statement text.
 */
#ifndef TARSOLIN_MDX_TO_TEXT_H
#define TARSOLIN_MDX_TO_TEXT_H

// Body of ConvertMDX2VrexTab: 0 written, 1 MDX input unusable, 2 output not
// written.  independentColumns -1 reads a form-A file plainly; the legacy
// build always passes -1.  May throw; the export catches.
int MdxToText(const char *mdxPath, const char *tablePath,
              int independentColumns);

#endif
