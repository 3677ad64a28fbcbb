/*
 * svg_plot.h - a sweep drawn as a standalone SVG picture: a panel of the
 * outputs over the swept input above a panel of their derivatives with
 * respect to it, one colour per output, a legend, axes with ticks and
 * labels, and the grid points of the swept axis marked (ticks along the
 * foot of both panels, and circles on the value curves where the grid is
 * not too dense to show them).  Non-finite values leave gaps in a curve.
 *
 * Element classes, for anyone who reads the file back: path.curve (one
 * per output per panel), circle.marker, line.gridpoint, rect.outside (the
 * extrapolated stretch beyond the grid).
 */
#ifndef TARSOLIN_TOOL_SVG_PLOT_H
#define TARSOLIN_TOOL_SVG_PLOT_H

#include <string>
#include <vector>

namespace tool {

struct PlotData {
    std::string title;
    std::string subtitle;
    std::string x_label;        // the swept input, e.g. "x2"
    std::string deriv_label;    // e.g. "d/dx2"
    std::vector<std::string> output_names;
    std::vector<double> x;      // the sweep
    std::vector<std::vector<double>> values; // [output][point]
    std::vector<std::vector<double>> derivs; // [output][point]
    std::vector<double> grid_x; // grid points of the swept axis in range
    std::vector<std::vector<double>> grid_values; // [output][grid point]
    double grid_first = 0;      // the swept axis spans [grid_first,
    double grid_last = 0;       // grid_last]; beyond it is extrapolation
};

// Most grid points in range for which circles are drawn on the curves.
constexpr size_t kMaxMarkedPoints = 80;

std::string RenderSvg(const PlotData &plot);

// "1-2-5" ticks covering [low, high], about `target` of them.
std::vector<double> NiceTicks(double low, double high, int target);

} // namespace tool

#endif
