#include "model/param_builder.h"

int32_t ModelParam(int32_t, const ParamValue *, TableModel *) { return 7; }
