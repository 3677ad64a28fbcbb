/*
 * tree_eval.cpp - the recursive evaluation of a table tree.
 *
 * The order of child evaluations is part of the result: a child evaluated
 * later overwrites the deeper derivative columns (and sets range flags),
 * and the columns the node does not combine keep what the last child
 * wrote.  The arithmetic follows the kernels' order of operations exactly.
 */
#include "model/tree_eval.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "model/extrapolation.h"
#include "model/flat_table.h"
#include "model/kernels.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "model/spline_coefs.h"
#include "model/table_model.h"
#include "model/tree_shape.h"

namespace {

// What stays the same down the recursion of one evaluation.
struct Evaluation {
    int32_t count;       // dependents: sizes every per-dependent loop
    const double *in;    // one input per level
    double **derivs;     // derivs[d][level]
    const int32_t *kinds;
    int32_t *flags;      // null: range flags skipped
    bool lookup;         // Lookup interpolation (current build only)
    bool deep;           // DeepSpline
    bool spline_leaves;  // LastSpline or DeepSpline
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where a node sits: its level (the input it reads, the derivative column
// it writes) and the levels below it that its parent expects (the deeper
// columns its subtree writes).  Kept together so that they cannot be
// swapped.
struct Depth {
    int32_t level;
    int32_t below;

    Depth Child() const { return {level + 1, below - 1}; }
};

void EvalNode(TableNode *node, const Evaluation &e, double *out, Depth at);

// NaN for everything a subtree owns: its outputs and columns
// level .. level+below of every row.
void FillNaN(const Evaluation &e, double *out, Depth at)
{
    for (int32_t d = 0; d < e.count; ++d) {
        out[d] = kNaN;
        for (int32_t j = 0; j <= at.below; ++j)
            e.derivs[d][at.level + j] = kNaN;
    }
}

// --- The paths of one node ---------------------------------------------

// EvalSpline on a segment found once per node, by the bracketing scan,
// for every dependent and deeper level (the same grid and input always
// give the same segment).
double SplineAt(double *slope, const double *x, const double *c, double t,
                int32_t segment)
{
    *slope = 0;
    if (segment < 0)
        return 0;
    return EvalSplineSegment(slope, x, c, t, segment);
}

// A one-point axis: constant along the level's variable.
void EvalSinglePoint(TableNode *node, const Evaluation &e, double *out,
                     Depth at, double t, bool below)
{
    MarkRange(e.flags ? e.flags + at.level : nullptr, below, t, node->grid[0]);
    double *vals = node->lower_vals;
    if (node->children) {
        EvalNode(&node->children[0], e, vals, at.Child());
    } else {
        for (int32_t d = 0; d < e.count; ++d)
            vals[d] = node->values[d][0];
    }
    for (int32_t d = 0; d < e.count; ++d) {
        out[d] = vals[d];
        e.derivs[d][at.level] = 0;
    }
}

// Below the grid (below) or at or above its last point: the pair nearest
// the input, then the kind's rule.  The deeper columns keep what the
// child evaluated second wrote: the boundary child's.
void EvalBeyondGrid(TableNode *node, const Evaluation &e, double *out,
                    Depth at, double t, bool below)
{
    const int32_t n = node->num_points;
    const double *x = node->grid;
    const int32_t lo = below ? 0 : n - 2;
    MarkRange(e.flags ? e.flags + at.level : nullptr, below, t, x[n - 1]);
    double *lower = node->lower_vals, *upper = node->upper_vals;
    if (TableNode *children = node->children) {
        if (below) {
            EvalNode(&children[1], e, upper, at.Child());
            EvalNode(&children[0], e, lower, at.Child());
        } else {
            EvalNode(&children[n - 2], e, lower, at.Child());
            EvalNode(&children[n - 1], e, upper, at.Child());
        }
    } else {
        for (int32_t d = 0; d < e.count; ++d) {
            lower[d] = node->values[d][lo];
            upper[d] = node->values[d][lo + 1];
        }
    }
    const EndRule rule = EndRuleFor(e.kinds[at.level], e.lookup);
    for (int32_t d = 0; d < e.count; ++d) {
        const ValueSlope r =
            BeyondGrid(rule, below, lower[d], upper[d], x[lo], x[lo + 1], t);
        out[d] = r.value;
        e.derivs[d][at.level] = r.slope;
    }
}

// The leaf's spline at t (LastSpline, DeepSpline), on EvalSpline's segment.
void EvalSplineLeaf(TableNode *node, const Evaluation &e, double *out,
                    Depth at, double t, int32_t segment)
{
    const double *x = node->grid;
    for (int32_t d = 0; d < e.count; ++d)
        out[d] = SplineAt(&e.derivs[d][at.level], x, node->coefs[d], t, segment);
}

// DeepSpline at an interior node: every child, then a spline through the
// children's values and one through each deeper derivative column, built
// afresh at every evaluation.  False when the caches cannot be made.
bool EvalDeepSpline(TableNode *node, const Evaluation &e, double *out,
                    Depth at, double t, int32_t segment)
{
    if (!MakeDeepCaches(node, e.count, at.below))
        return false;
    const int32_t n = node->num_points;
    const double *x = node->grid;
    const int32_t kind = e.kinds[at.level];
    double *vals = node->lower_vals;
    for (int32_t k = 0; k < n; ++k) {
        EvalNode(&node->children[k], e, vals, at.Child());
        for (int32_t d = 0; d < e.count; ++d) {
            node->child_vals[d][k] = vals[d];
            for (int32_t j = 0; j < at.below; ++j)
                node->child_derivs[j][d][k] = e.derivs[d][at.level + 1 + j];
        }
    }
    for (int32_t d = 0; d < e.count; ++d) {
        double *c = node->coefs[d];
        BuildSplineCoefs(x, node->child_vals[d], c, n);
        ApplyEndCondition(x, node->child_vals[d], c, n, kind);
        out[d] = SplineAt(&e.derivs[d][at.level], x, c, t, segment);
        for (int32_t j = 0; j < at.below; ++j) {
            const double *column = node->child_derivs[j][d];
            BuildSplineCoefs(x, column, c, n);
            ApplyEndCondition(x, column, c, n, kind);
            double unused_slope;
            e.derivs[d][at.level + 1 + j] = SplineAt(&unused_slope, x, c, t, segment);
        }
    }
    return true;
}

// Lookup inside the grid: the two bracketing children (or points); the
// deeper columns keep what the upper child wrote.
void EvalLookup(TableNode *node, const Evaluation &e, double *out,
                Depth at, double t, int32_t i)
{
    const double *x = node->grid;
    double *lower = node->lower_vals, *upper = node->upper_vals;
    if (TableNode *children = node->children) {
        EvalNode(&children[i - 1], e, lower, at.Child());
        EvalNode(&children[i], e, upper, at.Child());
    } else {
        for (int32_t d = 0; d < e.count; ++d) {
            lower[d] = node->values[d][i - 1];
            upper[d] = node->values[d][i];
        }
    }
    for (int32_t d = 0; d < e.count; ++d)
        out[d] = LookupSegment(lower[d], upper[d], x[i - 1], x[i], t,
                               &e.derivs[d][at.level]);
}

// Piecewise linear inside the grid; at an interior node the deeper
// derivatives are interpolated between the two children as well.
void EvalLinear(TableNode *node, const Evaluation &e, double *out,
                Depth at, double t, int32_t i)
{
    const double *x = node->grid;
    double *lower = node->lower_vals, *upper = node->upper_vals;
    if (TableNode *children = node->children) {
        EvalNode(&children[i - 1], e, lower, at.Child());
        for (int32_t j = 0; j < at.below; ++j) {
            for (int32_t d = 0; d < e.count; ++d)
                node->lower_derivs[j][d] = e.derivs[d][at.level + 1 + j];
        }
        EvalNode(&children[i], e, upper, at.Child());
        const double f = (t - x[i - 1]) / (x[i] - x[i - 1]);
        for (int32_t j = 0; j < at.below; ++j) {
            for (int32_t d = 0; d < e.count; ++d) {
                const double below = node->lower_derivs[j][d];
                double &deriv = e.derivs[d][at.level + 1 + j];
                deriv = (deriv - below) * f + below;
            }
        }
    } else {
        for (int32_t d = 0; d < e.count; ++d) {
            lower[d] = node->values[d][i - 1];
            upper[d] = node->values[d][i];
        }
    }
    for (int32_t d = 0; d < e.count; ++d) {
        const ValueSlope r = LinearSegment(lower[d], upper[d], x[i - 1], x[i], t);
        out[d] = r.value;
        e.derivs[d][at.level] = r.slope;
    }
}

// Inside the grid (x[i-1] <= t < x[i]), by interpolation type.  False when
// the node cannot be evaluated after all (deep caches not made).
bool EvalInside(TableNode *node, const Evaluation &e, double *out,
                Depth at, double t, int32_t i,
                int32_t segment)
{
    const bool leaf = !node->children;
    if (leaf && e.spline_leaves) {
        EvalSplineLeaf(node, e, out, at, t, segment);
        return true;
    }
    if (!leaf && e.deep)
        return EvalDeepSpline(node, e, out, at, t, segment);
    if (e.lookup) {
        EvalLookup(node, e, out, at, t, i);
        return true;
    }
    EvalLinear(node, e, out, at, t, i);
    return true;
}

// One node, at.below being the L its parent expects of it.
void EvalNode(TableNode *node, const Evaluation &e, double *out, Depth at)
{
    if (!Evaluable(node, e.count, at.below) ||
        !EnsureEvalCaches(node, e.count, at.below)) {
        FillNaN(e, out, at);
        return;
    }
    const int32_t n = node->num_points;
    const double *x = node->grid;
    const MappedInput mapped = MapInput(e.in[at.level], x, n, e.kinds[at.level]);
    const double t = mapped.t;
    // A node that splines takes EvalSpline's segment from the same scan.
    const bool splines = node->children ? e.deep : e.spline_leaves;
    int32_t segment = -1;
    const int32_t i = splines ? BracketWithSegment(t, x, n, &segment)
                              : BracketIndex(t, x, n);
    if (n == 1) {
        EvalSinglePoint(node, e, out, at, t, i == 0);
    } else if (i == 0 || i == n) {
        EvalBeyondGrid(node, e, out, at, t, i == 0);
    } else if (!EvalInside(node, e, out, at, t, i, segment)) {
        FillNaN(e, out, at);
        return;
    }
    CorrectSigns(mapped, e.count, out, e.derivs, at.level, at.below);
}

} // namespace

int32_t TreeEval(TableNode *node, int32_t count, double *out, const double *in,
                 double **derivs, int32_t level, const int32_t *kinds,
                 int32_t type, int32_t *flags)
{
    if (!node || !out || !in || !derivs || !kinds || level < 0 || count < 1)
        return 0;
    for (int32_t d = 0; d < count; ++d) {
        if (!derivs[d])
            return 0;
    }
    Evaluation e;
    e.count = count;
    e.in = in;
    e.derivs = derivs;
    e.kinds = kinds;
    e.flags = flags;
    e.lookup = IsLookupType(type);
    e.deep = type == DeepSpline;
    e.spline_leaves = type == LastSpline || type == DeepSpline;
    const int32_t levels = LevelsBelow(node);
    if (levels >= kMaxFlatDepth)
        return 0;
    PrepareTreeCaches(node, count, levels, e.deep);
    EvalNode(node, e, out, {level, levels});
    return 0;
}

int32_t EvaluateModel(ModelHandle *handle)
{
    if (!handle || !handle->model || !ModelLoaded(handle->model))
        return 1;
    TableModel *model = handle->model;
    int32_t *flags = RangeFlags(model);
    TreeEval(&model->root, model->num_deps, model->outputs, model->inputs,
             model->derivs, 0, model->extrap_kind, model->interPolType, flags);
    return 1;
}
