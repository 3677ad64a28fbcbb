#include "model/tree_eval.h"

int32_t TreeEval(TableNode *, int32_t, double *, const double *, double **,
                 int32_t, const int32_t *, int32_t, int32_t *)
{
    return 0;
}

int32_t EvaluateModel(ModelHandle *) { return 1; }
