/*
 * param_builder.h - the parameter-code road of PSRCmParam.
 */
#ifndef TARSOLIN_PARAM_BUILDER_H
#define TARSOLIN_PARAM_BUILDER_H

#include <stdint.h>

#include "tarsolin.h"

// Body of PSRCmParam: 0 accepted, 7 refused after one "BAD mod: " line on
// standard output.
int32_t ModelParam(int32_t code, const ParamValue *value, TableModel *model);

#endif
