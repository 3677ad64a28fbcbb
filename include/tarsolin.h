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

/* One axis of the table tree.  A node owns every array it points to. */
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
 * counts, nesting beyond 1000 levels) leaves the model unloaded: it links
 * with counts 0, evaluates to nothing and releases.  "link" makes a fresh
 * workspace (all flags 0) each time, releasing the one before.
 */
int32_t Tarsolin_CreateModel(const char *keyword, double *data,
                             ModelHandle *handle, int32_t *num_inds_out,
                             int32_t *num_deps_out);
int32_t PSRCmParam(int32_t code, ParamValue *value, TableModel *model);
int32_t Tarsolin_Evaluate(ModelHandle *handle);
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
