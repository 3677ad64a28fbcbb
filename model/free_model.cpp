/*
 * free_model.cpp - releasing a tree, a model's arrays and a model.
 *
 * Every array was made with malloc (or handed in by the host from that
 * heap) and goes back with free.  Unset pointers are null and skipped, so
 * a model that was never loaded or linked, or a tree still being built,
 * releases without harm.
 */
#include <stdlib.h>
#include <string.h>

#include "model/node_arrays.h"
#include "model/table_model.h"

int32_t LevelsBelow(const TableNode *node)
{
    int32_t levels = 0;
    for (const TableNode *child = node->children; child; child = child->children)
        ++levels;
    return levels;
}

int32_t LeafDepCount(const TableNode *node)
{
    while (node->children)
        node = node->children;
    return node->num_deps;
}

// True when evaluation has made nothing in node: no bracketing or
// deep-spline cache, and at an interior node no coefficients.
static bool HasNoEvalCaches(const TableNode *node)
{
    return !node->lower_vals && !node->upper_vals && !node->lower_derivs &&
           !node->child_vals && !node->child_derivs &&
           !(node->children && node->coefs);
}

void ReleaseEvalCaches(TableNode *node)
{
    // Nothing to release needs no walk down the chain: a builder releases
    // the caches of every node on its path at every change, and the walks
    // would make building a deep tree cubic in its depth.
    if (HasNoEvalCaches(node))
        return;
    // L and D come from the tree, not the node: an interior node has
    // num_deps 0, yet deep-spline evaluation gave it D coefficient arrays,
    // and its caches hold one entry per level below.
    const int32_t levels = LevelsBelow(node);
    const int32_t deps = LeafDepCount(node);
    free(node->lower_vals);
    free(node->upper_vals);
    node->lower_vals = node->upper_vals = nullptr;
    DropRows(&node->lower_derivs, levels);
    DropRows(&node->child_vals, deps);
    DropLevelRows(&node->child_derivs, levels, deps);
    if (node->children)
        DropRows(&node->coefs, deps);
}

void FreeNode(TableNode *node)
{
    // The caches first, while the chain that sizes them is still there.
    ReleaseEvalCaches(node);
    if (node->children) {
        for (int32_t p = 0; p < node->num_points; ++p)
            FreeNode(&node->children[p]);
        free(node->children);
    }
    free(node->grid);
    FreeRows(node->values, node->num_deps);
    FreeRows(node->coefs, node->num_deps);
}

void ReleaseModelContents(TableModel *model)
{
    FreeNode(&model->root);
    memset(&model->root, 0, sizeof model->root);
    free(model->tree_ind);
    free(model->extrap_kind);
    free(model->inputs);
    free(model->outputs);
    FreeRows(model->derivs, model->num_deps);
    model->tree_ind = nullptr;
    model->extrap_kind = nullptr;
    model->inputs = nullptr;
    model->outputs = nullptr;
    model->derivs = nullptr;
    model->num_inds = 0;
    model->num_deps = 0;
    model->extrapIndex = 0;
}

void ReleaseWorkspace(TableModel *model)
{
    if (!model->workspace)
        return;
    free(model->workspace->range_flags);
    free(model->workspace);
    model->workspace = nullptr;
}

int32_t FreeModel(ModelHandle *handle)
{
    if (!handle)
        return 0;
    if (TableModel *model = handle->model) {
        ReleaseModelContents(model);
        ReleaseWorkspace(model);
        free(model);
    }
    return 1;
}
