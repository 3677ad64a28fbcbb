/*
 * spline_coefs.cpp - coefficients of the C1 approximating spline.
 *
 * Every segment's inner control values lie on its chord, at one and two
 * thirds; every interior knot lies on the line between its two neighbouring
 * inner control values, divided in the ratio of the interval widths, which
 * makes the curve C1.  The order of operations below is part of the
 * result: both builds must reproduce it bit for bit.
 */
#include "model/spline_coefs.h"

#include "build_config.h"
#include "model/table_model.h"

int32_t SplineCoefCount(int32_t n) { return 3 * n - 2; }

// The point at one third of the way from near to far: (near*2 + far) / 3.
static inline double ChordThird(double near, double far)
{
    return build::Third(near * 2 + far);
}

// The junction rule: the knot between control values left and right, placed
// by the widths of the intervals around it (difference, division,
// multiplication, addition, in this order).
static inline double Junction(double left, double right, double span,
                              double width_left)
{
    return left + (right - left) / span * width_left;
}

void BuildSplineCoefs(const double *x, const double *y, double *c, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
        c[3 * k] = y[k];
    for (int32_t k = 0; k + 1 < n; ++k) {
        c[3 * k + 1] = ChordThird(y[k], y[k + 1]);
        c[3 * k + 2] = ChordThird(y[k + 1], y[k]);
    }
    // Reads only the inner control values written above, so the order of
    // the interior knots does not matter.
    for (int32_t k = 1; k + 1 < n; ++k)
        c[3 * k] = Junction(c[3 * k - 1], c[3 * k + 1], x[k + 1] - x[k - 1],
                            x[k] - x[k - 1]);
}

void ApplyEndCondition(const double *x, const double *y, double *c, int32_t n,
                       int32_t kind)
{
    if ((kind != Periodic && kind != HalfPeriod) || n < 2)
        return;
    // A virtual segment continues the curve across each end: the opposite
    // end segment for Periodic, the mirror of the end segment for
    // HalfPeriod.  D and E are the data values beyond the ends, A and B the
    // widths of the virtual segments.
    const bool periodic = kind == Periodic;
    const double before = periodic ? y[n - 2] : y[1];
    const double after = periodic ? y[1] : y[n - 2];
    const double width_before = periodic ? x[n - 1] - x[n - 2] : x[1] - x[0];
    const double width_after = periodic ? x[1] - x[0] : x[n - 1] - x[n - 2];

    const double f = build::Third(before + y[0] * 2);
    c[0] = f + width_before * (c[1] - f) / (width_before + width_after);
    const double g = build::Third(after + y[n - 1] * 2);
    c[3 * n - 3] = g - width_after * (g - c[3 * n - 4]) /
                           (width_before + width_after);
}
