/*
 * tarsolin.h - public interface of the "pwl" table-model library.
 *
 * A host loads libtarsolin.so (current build) or libtarsolin_legacy.so
 * (legacy build), resolves the exports by name and drives them:
 *
 *   ModelHandle h = {0};
 *   Tarsolin_CreateModel(NULL, NULL, &h, NULL, NULL);      make the record
 *   Tarsolin_CreateModel("table", flat, &h, NULL, NULL);   load a FlatTable
 *   Tarsolin_CreateModel("periodic", NULL, &h, NULL, NULL) one kind per input
 *   Tarsolin_CreateModel("lastspline", NULL, &h, NULL, NULL)
 *   Tarsolin_CreateModel("link", NULL, &h, &ni, &nd);      workspace + arrays
 *   h.inputs[0] = ...; Tarsolin_Evaluate(&h);              read h.outputs,
 *                                                          h.derivs[d][i]
 *   Tarsolin_FreeModel(&h);
 *
 * The records below are plain C: int32 counts, native pointers, natural
 * alignment.  Every array a model points to comes from malloc and is
 * released with free by Tarsolin_FreeModel; arrays handed in through
 * PSRCmParam code 111 must therefore come from malloc as well.
 *
 * One model is used by one thread at a time: evaluation writes caches
 * inside the tree.  Distinct models share nothing.
 */
#ifndef TARSOLIN_H
#define TARSOLIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One axis of the table tree.  A node owns every array it points to.
 * What the evaluation caches and an interior node's coefs hold, and their
 * size beyond what is listed, is unspecified: only evaluation makes and
 * writes them. */
typedef struct TableNode {
    int32_t num_points;   /* grid points on this axis */
    int32_t num_deps;     /* leaf: dependents stored here; interior: 0 */
    double *grid;         /* num_points grid values, ascending */
    double **values;      /* leaf: values[d][p]; interior: NULL */
    double **coefs;       /* per dependent, 3*num_points-2 spline control
                             values; interior nodes get them on the first
                             deep-spline evaluation */
    double *lower_vals;   /* evaluation cache: lower bracketing child */
    double *upper_vals;   /* evaluation cache: upper bracketing child */
    double **lower_derivs;/* evaluation cache: [level below][dependent] */
    double **child_vals;  /* deep-spline cache: [dependent][point] */
    double ***child_derivs; /* deep-spline cache: [level][dependent][point] */
    struct TableNode *children; /* interior: num_points sub-tables */
} TableNode;

/* Made by the "link" keyword and owned by the model. */
typedef struct EvalWorkspace {
    int32_t *range_flags; /* per input: bit 1 below a grid, bit 2 above */
} EvalWorkspace;

typedef struct TableModel {
    int32_t reserved0;        /* never read or written by the library */
    int32_t reserved1;
    EvalWorkspace *workspace;
    int32_t reserved2;
    int32_t num_inds;
    int32_t num_deps;
    TableNode root;
    int32_t *tree_ind;        /* parameter-code cursor, num_inds + 1 */
    int32_t cur_dep;
    int32_t *extrap_kind;     /* ExtrapKind per input */
    int32_t extrapIndex;
    int32_t interPolType;
    double *outputs;          /* num_deps */
    double **derivs;          /* derivs[d][i], num_deps rows of num_inds */
    double *inputs;           /* num_inds */
} TableModel;

/* Owned by the host; the last three alias the model's arrays after "link". */
typedef struct ModelHandle {
    TableModel *model;
    double *inputs;
    double *outputs;
    double **derivs;
} ModelHandle;

/* Value record of PSRCmParam. */
typedef struct ParamValue {
    int32_t int_value;
    double *data;
} ParamValue;

/* Extrapolation kinds, interpolation types and parameter codes. */
enum {
    TARSOLIN_NOP = 100,
    TARSOLIN_NUM_INDS = 101,
    TARSOLIN_NUM_DEPS = 102,
    TARSOLIN_LINEAR = 103,
    TARSOLIN_PERIODIC = 104,
    TARSOLIN_HALF_PERIOD = 105,
    TARSOLIN_CONSTANT = 106,
    TARSOLIN_EVEN = 107,
    TARSOLIN_ODD = 108,
    TARSOLIN_IND = 109,
    TARSOLIN_DEP = 110,
    TARSOLIN_DATA = 111,
    TARSOLIN_TABLE = 112,
    TARSOLIN_NO_SPLINE = 113,
    TARSOLIN_LAST_SPLINE = 114,
    TARSOLIN_DEEP_SPLINE = 115,
    TARSOLIN_LOOKUP = 116 /* current build only */
};

/*
 * Limits of what the library builds and evaluates.  An axis holds at most
 * TARSOLIN_MAX_AXIS_POINTS points, the longest whose 3n - 2 spline
 * coefficients an int32 still counts; a tree is at most TARSOLIN_MAX_LEVELS
 * levels deep (load, evaluation and release recurse once per level).
 */
#define TARSOLIN_MAX_AXIS_POINTS 715827883
#define TARSOLIN_MAX_LEVELS 1000

/*
 * Stack: a thread of TARSOLIN_STACK_SIZE bytes of stack loads, evaluates
 * (under any type), releases and converts (either way, column mode
 * included) the deepest table, TARSOLIN_MAX_LEVELS levels.  Evaluation
 * needs the most, about 370 bytes per level (368 KiB in all; the load 84
 * KiB, the conversions up to 240 KiB; optimised x86-64 builds); the rest
 * leaves room for the host's frames and its thread-local storage.
 * Shallower tables need proportionally less.
 */
#define TARSOLIN_STACK_SIZE (448 * 1024)

/* Range-flag bits in EvalWorkspace.range_flags. */
enum { TARSOLIN_BELOW_GRID = 1, TARSOLIN_ABOVE_GRID = 2 };

/*
 * Keyword road.  NULL keyword: a zero-filled record in handle->model
 * (result 0; nothing is made for a NULL handle).  Every other call returns
 * 1 and does nothing without a handle or a model.  "table" (exact case)
 * loads a FlatTable; a second "table" replaces the tree, the arrays and the
 * workspace and clears handle->inputs/outputs/derivs until the next "link";
 * a table the loader refuses (non-finite, negative or out-of-int32 counts,
 * zero points, leaves at different depths or with different dependent
 * counts, nesting beyond TARSOLIN_MAX_LEVELS) leaves the model unloaded: it links
 * with counts 0, evaluates to nothing and releases.  "link" makes a fresh
 * workspace (all flags 0) each time, releasing the one before.
 */
int32_t Tarsolin_CreateModel(const char *keyword, double *data,
                             ModelHandle *handle, int32_t *num_inds_out,
                             int32_t *num_deps_out);
/*
 * Parameter-code road.  The host hands in a zero-filled TableModel record;
 * 0 accepted, 7 refused after one "BAD mod: " line on stdout (flushed at
 * once).  Besides the refusals of the interface, these are refused and
 * leave the model unchanged (an Ind still clears cur_dep first): a NULL
 * model; a NULL value record for codes 101, 102, 109-112; NULL data for
 * 111; NumInds or NumDeps below 1; NumInds above TARSOLIN_MAX_LEVELS; Ind
 * or Dep below 1; an Ind past the last
 * point of its parent axis once that axis is defined; a Data whose node
 * does not exist (parent axis undefined) or whose leaf axis was never
 * defined, or with fewer than 1 or more than TARSOLIN_MAX_AXIS_POINTS
 * points; a Data array
 * the tree already holds on an axis above, a sibling axis or the same leaf
 * (it would be freed twice; reuse across distant subtrees is not looked
 * for and stays the caller's fault); a table (112) the loader refuses.  Redefining an axis releases the subtree it
 * replaces, and delivering a dependent again the row it replaces, unless
 * the same array is handed in again.  NumInds or NumDeps that change a
 * count release inputs/outputs/derivs made by a 112 load (a new num_inds
 * also the workspace): they no longer fit.  A NumInds below the depth of
 * the tree built so far releases the levels beyond it (a node of the new
 * last level that has children becomes undefined again), so that the tree
 * is never deeper than the host's num_inds columns.
 *
 * A model built by codes 101-111 has no inputs, outputs, derivs or
 * workspace.  The host evaluates it with PSRCtreeEval on &model->root,
 * count = num_deps, its own out[num_deps], in[num_inds], derivs rows
 * [num_deps][num_inds] and flags[num_inds], level 0, model->extrap_kind
 * and model->interPolType.  Where the tree is still incomplete (an axis
 * or a leaf's dependent not delivered) evaluation gives NaN and makes no
 * caches.  It is released by Tarsolin_FreeModel on a handle whose model
 * points at the record, which must then come from malloc or calloc; what
 * was never made is skipped.
 */
int32_t PSRCmParam(int32_t code, ParamValue *value, TableModel *model);
int32_t Tarsolin_Evaluate(ModelHandle *handle);
/* Does nothing on a tree more than TARSOLIN_MAX_LEVELS levels deep along
 * its first-child chain. */
int32_t PSRCtreeEval(TableNode *node, int32_t count, double *out, double *in,
                     double **derivs, int32_t level, int32_t *kinds,
                     int32_t type, int32_t *flags, int32_t reserved);
/* 0 for a NULL handle, else 1; releases whatever of the model exists. */
int32_t Tarsolin_FreeModel(ModelHandle *handle);
/* Current build only: the model's interPolType, or 0 when the handle or
 * its model is NULL. */
int32_t Tarsolin_GetInterPolType(ModelHandle *handle);

#ifdef __cplusplus
} /* extern "C" */

/* Conversion exports, under their C++ names. */
int ConvertVrexTab2MDX(const char *text, const char *mdxPath);
int pwl_prep_strtok(char *line, char c);
/* Current build: independentColumns selects column mode for form-A files. */
int ConvertMDX2VrexTab(const char *mdxPath, const char *tablePath,
                       int independentColumns);
/* Legacy build. */
int ConvertMDX2VrexTab(const char *mdxPath, const char *tablePath);
#endif

#endif /* TARSOLIN_H */
