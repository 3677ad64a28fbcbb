/*
 * tree_eval.h - evaluation of a table tree: values and the Jacobian.
 */
#ifndef TARSOLIN_TREE_EVAL_H
#define TARSOLIN_TREE_EVAL_H

#include <stdint.h>

#include "tarsolin.h"

// One node of the recursive evaluation (the body of PSRCtreeEval, without
// its unused tenth argument).  Always returns 0.
int32_t TreeEval(TableNode *node, int32_t count, double *out, const double *in,
                 double **derivs, int32_t level, const int32_t *kinds,
                 int32_t type, int32_t *flags);

// Body of Tarsolin_Evaluate.  Always returns 1.
int32_t EvaluateModel(ModelHandle *handle);

#endif
