#include "model/keyword_builder.h"

int32_t CreateModel(const char *keyword, const double *, ModelHandle *,
                    int32_t *, int32_t *)
{
    return keyword ? 1 : 0;
}
