/*
 * tree_shape.cpp - chain walks and the evaluability rule.
 */
#include "model/tree_shape.h"

namespace {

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

// The last node of the first-child chain below node; *levels its length.
const TableNode *ChainEnd(const TableNode *node, int32_t *levels)
{
    *levels = 0;
    while (node->children) {
        node = node->children;
        ++*levels;
    }
    return node;
}

} // namespace

int32_t LevelsBelow(const TableNode *node)
{
    int32_t levels;
    ChainEnd(node, &levels);
    return levels;
}

int32_t LeafDepCount(const TableNode *node)
{
    int32_t levels;
    return ChainEnd(node, &levels)->num_deps;
}

bool Evaluable(const TableNode *node, int32_t count, int32_t levels)
{
    if (node->num_points < 1 || !node->grid)
        return false;
    if (!node->children)
        return levels == 0 && LeafEvaluable(node, count);
    int32_t below;
    const TableNode *last = ChainEnd(node, &below);
    return below == levels && last->num_deps == count;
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
