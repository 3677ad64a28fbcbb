/*
 * flat_table.cpp - FlatTable checking, reading and loading, and the
 * propagation of a completed kind list into the leaves.
 */
#include "model/flat_table.h"

#include <stdlib.h>
#include <string.h>

#include "model/node_arrays.h"
#include "model/spline_coefs.h"
#include "model/table_model.h"

namespace {

// A count as the reader takes it: truncated toward zero.  Values that are
// not finite or whose truncation leaves int32 are refused here, before any
// conversion (converting them would be undefined).
bool ReadCount(double value, int32_t minimum, int32_t *count)
{
    if (!(value > -1.0 && value < 2147483648.0))
        return false;
    const int32_t truncated = static_cast<int32_t>(value);
    if (truncated < minimum)
        return false;
    *count = truncated;
    return true;
}

struct FlatShape {
    int32_t leaf_depth = -1; // depth of the first leaf met, -1 before
    int32_t leaf_deps = 0;   // its dependent count
};

// Walks one node encoding at *index without reading grid or leaf values.
// The index is kept in 64 bits so that an encoding too long for the
// reader's int32 index is refused instead of wrapping.
bool CheckNode(const double *flat, int64_t *index, int32_t depth,
               FlatShape *shape)
{
    if (depth >= kMaxFlatDepth)
        return false;
    int32_t points, marker;
    if (!ReadCount(flat[*index], 1, &points) || points > kMaxAxisPoints)
        return false;
    *index += 1 + static_cast<int64_t>(points);
    if (*index > INT32_MAX)
        return false;
    if (!ReadCount(flat[*index], 0, &marker))
        return false;
    *index += 1;
    if (marker > 0) {
        if (shape->leaf_depth < 0) {
            shape->leaf_depth = depth;
            shape->leaf_deps = marker;
        } else if (depth != shape->leaf_depth || marker != shape->leaf_deps) {
            return false;
        }
        *index += static_cast<int64_t>(points) * marker;
        return *index <= INT32_MAX;
    }
    for (int32_t p = 0; p < points; ++p) {
        if (!CheckNode(flat, index, depth + 1, shape))
            return false;
    }
    return true;
}

// Fills a leaf from the point-major values at *index and computes each
// dependent's coefficients.  False when an allocation failed; what was made
// is then reachable from the node for FreeNode.
bool ReadLeafValues(TableNode *node, const double *flat, int32_t *index,
                    int32_t deps)
{
    const int32_t points = node->num_points;
    node->num_deps = deps;
    node->values = static_cast<double **>(calloc(deps, sizeof(double *)));
    node->coefs = static_cast<double **>(calloc(deps, sizeof(double *)));
    if (!node->values || !node->coefs)
        return false;
    for (int32_t d = 0; d < deps; ++d) {
        node->values[d] = NewDoubles(points);
        node->coefs[d] = NewDoubles(SplineCoefCount(points));
        if (!node->values[d] || !node->coefs[d])
            return false;
    }
    for (int32_t p = 0; p < points; ++p) {
        for (int32_t d = 0; d < deps; ++d)
            node->values[d][p] = flat[(*index)++];
    }
    for (int32_t d = 0; d < deps; ++d)
        BuildSplineCoefs(node->grid, node->values[d], node->coefs[d], points);
    return true;
}

// ReadFlatNode with allocation failures reported.
bool ReadNode(TableNode *node, const double *flat, int32_t *index)
{
    memset(node, 0, sizeof *node);
    const int32_t points = static_cast<int32_t>(flat[(*index)++]);
    node->num_points = points;
    node->grid = NewDoubles(points);
    if (!node->grid)
        return false;
    memcpy(node->grid, flat + *index, static_cast<size_t>(points) * sizeof(double));
    *index += points;
    const int32_t marker = static_cast<int32_t>(flat[(*index)++]);
    if (marker > 0)
        return ReadLeafValues(node, flat, index, marker);

    // Zeroed children are empty nodes, so a partly read subtree can be
    // released by FreeNode.
    node->children = static_cast<TableNode *>(calloc(points, sizeof(TableNode)));
    if (!node->children)
        return false;
    for (int32_t p = 0; p < points; ++p) {
        if (!ReadNode(&node->children[p], flat, index))
            return false;
    }
    return true;
}

// The load's arrays for num_inds inputs and num_deps outputs.
bool MakeModelArrays(TableModel *model)
{
    const int32_t ni = model->num_inds, nd = model->num_deps;
    model->tree_ind = static_cast<int32_t *>(malloc((ni + 1) * sizeof(int32_t)));
    model->extrap_kind = static_cast<int32_t *>(malloc(ni * sizeof(int32_t)));
    model->inputs = static_cast<double *>(calloc(ni, sizeof(double)));
    model->outputs = static_cast<double *>(calloc(nd, sizeof(double)));
    model->derivs = static_cast<double **>(calloc(nd, sizeof(double *)));
    if (!model->tree_ind || !model->extrap_kind || !model->inputs ||
        !model->outputs || !model->derivs)
        return false;
    for (int32_t d = 0; d < nd; ++d) {
        model->derivs[d] = static_cast<double *>(calloc(ni, sizeof(double)));
        if (!model->derivs[d])
            return false;
    }
    return true;
}

void ResetSettings(TableModel *model)
{
    for (int32_t i = 0; i <= model->num_inds; ++i)
        model->tree_ind[i] = -1;
    for (int32_t i = 0; i < model->num_inds; ++i)
        model->extrap_kind[i] = Linear;
    model->extrapIndex = 0;
    model->interPolType = NoSpline;
}

} // namespace

bool CheckFlatTable(const double *flat, int32_t *num_inds, int32_t *num_deps)
{
    if (!flat)
        return false;
    FlatShape shape;
    int64_t index = 0;
    if (!CheckNode(flat, &index, 0, &shape) || shape.leaf_depth < 0)
        return false;
    *num_inds = shape.leaf_depth + 1;
    *num_deps = shape.leaf_deps;
    return true;
}

void ReadFlatNode(TableNode *node, const double *flat, int32_t *index)
{
    ReadNode(node, flat, index);
}

bool LoadFlatTable(TableModel *model, const double *flat)
{
    ReleaseModelContents(model);
    int32_t num_inds, num_deps;
    if (!CheckFlatTable(flat, &num_inds, &num_deps))
        return false;

    int32_t index = 0;
    if (!ReadNode(&model->root, flat, &index)) {
        ReleaseModelContents(model);
        return false;
    }
    // The counts come from the first-child chain, as the tree defines them;
    // CheckFlatTable has made every leaf agree with it.
    for (const TableNode *node = &model->root; node; node = node->children) {
        model->num_inds += 1;
        if (node->num_deps > 0)
            model->num_deps = node->num_deps;
    }
    if (!MakeModelArrays(model)) {
        ReleaseModelContents(model);
        return false;
    }
    ResetSettings(model);
    return true;
}

void PropagateExtrap(TableNode *node, int32_t kind)
{
    if (node->num_deps > 0) {
        for (int32_t d = 0; d < node->num_deps; ++d) {
            if (node->values && node->values[d] && node->coefs && node->coefs[d])
                ApplyEndCondition(node->grid, node->values[d], node->coefs[d],
                                  node->num_points, kind);
        }
        return;
    }
    if (!node->children)
        return;
    for (int32_t p = 0; p < node->num_points; ++p)
        PropagateExtrap(&node->children[p], kind);
}
