/*
 * node_arrays.h - the malloc'd arrays a tree is made of.
 *
 * Rows are a pointer array of `rows` entries, each an array of doubles;
 * level rows are a pointer array of `levels` such row arrays.  Everything
 * comes from malloc and goes back with free, the same heap as arrays the
 * host hands in.  The makers are all or nothing: on a failed allocation
 * they release what they made and return null.
 */
#ifndef TARSOLIN_NODE_ARRAYS_H
#define TARSOLIN_NODE_ARRAYS_H

#include <stdint.h>

double *NewDoubles(int64_t n);
double **NewRows(int32_t rows, int64_t n);
double ***NewLevelRows(int32_t levels, int32_t rows, int64_t n);

// Frees count rows and then the pointer array; a null array is skipped.
void FreeRows(double **rows, int32_t count);
void FreeLevelRows(double ***level_rows, int32_t levels, int32_t rows);

// As above, and clears the field.
void DropRows(double ***rows, int32_t count);
void DropLevelRows(double ****level_rows, int32_t levels, int32_t rows);

#endif
