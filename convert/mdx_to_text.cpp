#include "convert/mdx_to_text.h"

int MdxToText(const char *, const char *, int) { return 1; }
