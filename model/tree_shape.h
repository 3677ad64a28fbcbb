/*
 * tree_shape.h - what a tree's shape says: the levels below a node, the
 * dependent count of its leaves, and whether a node can be evaluated.
 *
 * L ("levels below") is the length of a node's first-child chain and D
 * ("leaf dependent count") the num_deps at its end; neither is stored.
 *
 * Evaluable nodes.  Builders can leave a tree incomplete, and a host can
 * call PSRCtreeEval on a tree of its own, so every node is checked before
 * it is used.  A node is evaluable when num_points >= 1, grid is set, its
 * L is what its parent expects (the parent's L - 1; for the node an
 * evaluation starts at, its own L), and
 *   - at a leaf (children null): num_deps == count, values and coefs set,
 *     and every values[d] and coefs[d] set, d < count;
 *   - at an interior node: D == count.
 */
#ifndef TARSOLIN_TREE_SHAPE_H
#define TARSOLIN_TREE_SHAPE_H

#include <stdint.h>

#include "tarsolin.h"

// Number of nodes on the first-child chain below node (0 at a leaf).
int32_t LevelsBelow(const TableNode *node);

// num_deps of the leaf at the end of node's first-child chain.
int32_t LeafDepCount(const TableNode *node);

// The rule above; levels is the L the node's parent expects of it.
bool Evaluable(const TableNode *node, int32_t count, int32_t levels);

// True when the model is loaded for Tarsolin_Evaluate: both counts at
// least 1, inputs, outputs, derivs and extrap_kind made, and a tree
// num_inds deep with num_deps dependents along its first-child chain.
bool ModelLoaded(const TableModel *model);

#endif
