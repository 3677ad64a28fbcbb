/*
 * tree_shape.cpp - chain walks and the evaluability rule.
 */
#include "model/tree_shape.h"

bool LeafEvaluable(const TableNode *node, int32_t count)
{
    if (node->num_deps != count || !node->values || !node->coefs)
        return false;
    for (int32_t d = 0; d < count; ++d) {
        if (!node->values[d] || !node->coefs[d])
            return false;
    }
    return true;
}

bool ModelLoaded(const TableModel *model)
{
    if (model->num_inds < 1 || model->num_deps < 1 || !model->inputs ||
        !model->outputs || !model->derivs || !model->extrap_kind)
        return false;
    int32_t levels;
    const TableNode *last = ChainEnd(&model->root, &levels);
    return levels + 1 == model->num_inds && last->num_deps == model->num_deps;
}
