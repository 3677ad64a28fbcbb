#include "convert/mdx_writer.h"

int WriteMDXFile(const char *, const GridTable &) { return 0; }
