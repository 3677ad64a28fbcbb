/*
 * param_builder.h - the parameter-code road of PSRCmParam.
 */
#ifndef TARSOLIN_PARAM_BUILDER_H
#define TARSOLIN_PARAM_BUILDER_H

#include <stdint.h>

#include "tarsolin.h"

// Body of PSRCmParam: 0 accepted, 7 refused after one "BAD mod: " line on
// standard output.  Arrays handed in by code 111 are adopted by the tree.
// A Data that changes the tree first releases the evaluation caches on its
// path from the root, so that they always match the shape FreeNode reads.
int32_t ModelParam(int32_t code, const ParamValue *value, TableModel *model);

#endif
