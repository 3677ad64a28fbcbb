/*
 * text_to_mdx.h - table statement text to MDX file.
 */
#ifndef TARSOLIN_TEXT_TO_MDX_H
#define TARSOLIN_TEXT_TO_MDX_H

// Body of ConvertVrexTab2MDX: 0 written, 1 text unreadable, 2 not written.
// May throw; the export turns anything thrown into its result code.
int TextToMdx(const char *text, const char *mdxPath);

#endif
