/*
 * kernels.cpp - EvalSpline, the whole spline evaluation of one axis.  The
 * other kernels are inline in kernels.h.
 */
#include "model/kernels.h"

double EvalSpline(double *slope, const double *x, const double *c, double t,
                  int32_t n)
{
    *slope = 0;
    const int32_t k = SplineSegment(t, x, n);
    if (k < 0)
        return 0;
    return EvalSplineSegment(slope, x, c, t, k);
}
