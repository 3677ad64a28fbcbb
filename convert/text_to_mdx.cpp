#include "convert/text_to_mdx.h"

int TextToMdx(const char *, const char *) { return 1; }
