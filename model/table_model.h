/*
 * table_model.h - the model's codes and the walks over its tree.
 *
 * The records themselves (TableNode, TableModel, ModelHandle,
 * EvalWorkspace, ParamValue) are the public C records of tarsolin.h.
 *
 * Ownership: a node owns everything it points to (grid, values, coefs,
 * caches, children), all from malloc; FreeNode releases it.  Leaves are
 * told by children == NULL.  L ("levels below") is the length of a node's
 * first-child chain and D ("leaf dependent count") the num_deps at its
 * end; neither is stored.
 */
#ifndef TARSOLIN_TABLE_MODEL_H
#define TARSOLIN_TABLE_MODEL_H

#include <stdint.h>

#include "build_config.h"
#include "tarsolin.h"

// Extrapolation kind of one independent variable; any other code behaves
// like Linear.
enum ExtrapKind : int32_t {
    Linear = 103,     // end segment continued
    Periodic = 104,   // shifted by whole periods x[n-1] - x[0]
    HalfPeriod = 105, // as Periodic, mirrored on every odd period count
    Constant = 106,   // nearest end value, slope 0
    Even = 107,       // mirrored about x[0] below the grid, slope negated
    Odd = 108,        // mirrored about x[0] below the grid, value negated
};

// Model-wide interpolation type; Lookup exists in the current build only.
enum InterPolType : int32_t {
    NoSpline = 113,   // piecewise linear on every level
    LastSpline = 114, // spline along the last variable only
    DeepSpline = 115, // spline on every level
    Lookup = 116,     // grid values only, +inf between grid points
};

// Parameter codes of PSRCmParam; 103..108 and 113..116 are the codes above.
enum ParamCode : int32_t {
    Nop = 100,
    NumInds = 101,
    NumDeps = 102,
    Ind = 109,
    Dep = 110,
    Data = 111,
    Table = 112,
};

// Number of nodes on the first-child chain below node (0 at a leaf).
int32_t LevelsBelow(const TableNode *node);

// num_deps of the leaf at the end of node's first-child chain.
int32_t LeafDepCount(const TableNode *node);

// Releases everything node owns, recursively; not the node record itself.
// Accepts a partly built node: unset (null) pointers are skipped, and a
// children array is walked only as far as num_points says.
void FreeNode(TableNode *node);

// Releases what evaluation made in node: the bracketing caches, and at an
// interior node the deep-spline caches and coefficients, sized by the shape
// below it (L, D); the fields are cleared, and the next evaluation makes
// them again.  A leaf's coefficients are data, not caches, and stay.
void ReleaseEvalCaches(TableNode *node);

// Releases the tree and the load's arrays (tree_ind, extrap_kind, inputs,
// outputs, derivs), sets them null and both counts 0.  The workspace,
// cur_dep and the reserved words stay as they are.
void ReleaseModelContents(TableModel *model);

// Releases the workspace and its range flags, if any, and sets it null.
void ReleaseWorkspace(TableModel *model);

// Body of Tarsolin_FreeModel: 0 for a null handle, else releases the
// handle's model (if any) and its record, and returns 1.
int32_t FreeModel(ModelHandle *handle);

#endif
