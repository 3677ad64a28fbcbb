/*
 * kernels.cpp - EvalSpline, the whole spline evaluation of one axis.  The
 * other kernels are inline in kernels.h.
 */
#include "model/kernels.h"

#include <algorithm>

double EvalSpline(double *slope, const double *x, const double *c, double t,
                  int32_t n)
{
    *slope = 0;
    const int32_t k = SplineSegment(t, x, n);
    if (k < 0)
        return 0;
    return EvalSplineSegment(slope, x, c, t, k);
}

GuessReach ReachOfGuess(const double *x, int32_t n, double scale)
{
    GuessReach reach{0, 0};
    // Cell k < n holds the inputs x[k-1] <= t < x[k] (none when the two
    // points are equal), cell n those from x[n-1] on.  Its guesses run
    // from the guess at its first input to the guess at the last double
    // below x[k], or to n - 1 where that one is 0 (the quotient reached
    // n - 1 inside the cell).  A first input without a guess has q == 0
    // (the inputs after it may have guess 1) or q >= n - 1 (then no input
    // from there on has a guess).
    for (int32_t k = 1; k <= n; ++k) {
        if (k < n && !(x[k - 1] < x[k]))
            continue;
        int32_t first = GuessCell(x[k - 1], x, n, scale);
        if (first == 0) {
            if (!((x[k - 1] - x[0]) * scale < n - 1))
                break;
            first = 1;
        }
        reach.high = std::max(reach.high, k - first);
        if (k < n) {
            const int32_t last = GuessCell(std::nextafter(x[k], -INFINITY), x, n, scale);
            reach.low = std::max(reach.low, (last == 0 ? n - 1 : last) - k);
        }
    }
    return reach;
}
