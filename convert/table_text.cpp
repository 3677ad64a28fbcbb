#include "convert/table_text.h"

int PrepareContinuations(char *, char) { return 0; }
