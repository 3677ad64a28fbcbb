/*
 * sweep and plot: the model along one input, the others held, as CSV or as
 * an SVG picture.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "errors.h"
#include "model.h"
#include "numbers.h"
#include "progress.h"
#include "svg_plot.h"

namespace tool {
namespace {

constexpr long long kDefaultSteps = 100;
constexpr long long kMaxSweepSteps = 1000000000;
// A plot keeps every point in memory and in the file.
constexpr long long kMaxPlotSteps = 1000000;

struct SweepPlan {
    int var = 0;            // 0-based swept input
    double from = 0, to = 0;
    long long steps = 0;    // intervals: steps + 1 points
    std::vector<double> base;

    // Point i of steps + 1, from `from` to exactly `to`.
    double X(long long i) const
    {
        if (i == steps)
            return to;
        return from + (to - from) * (static_cast<double>(i) /
                                     static_cast<double>(steps));
    }
};

int ParseVar(const std::string &text, int inputs)
{
    std::string digits = text;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X'))
        digits.erase(0, 1);
    long long var = 0;
    try {
        var = ParseCount(digits, "--var", 1, inputs);
    } catch (const ToolError &) {
        UsageError("--var " + text + ": the table has " +
                   std::to_string(inputs) +
                   (inputs == 1 ? " input (give 1)" : " inputs (give 1 to " +
                                                          std::to_string(inputs) +
                                                          ")"));
    }
    return static_cast<int>(var - 1);
}

double ParseFinite(const std::string &text, const std::string &option)
{
    double value;
    if (!ParseNumber(text, &value) || !std::isfinite(value))
        UsageError(option + " " + text + ": expected a finite number");
    return value;
}

SweepPlan PlanSweep(const SweepOptions &options, const TableShape &shape,
                    long long max_steps)
{
    SweepPlan plan;
    const int inputs = shape.num_inds;
    plan.var = ParseVar(options.var, inputs);
    const LevelShape &swept = shape.levels[static_cast<size_t>(plan.var)];
    plan.from = options.from.empty() ? swept.lowest_first
                                     : ParseFinite(options.from, "--from");
    plan.to = options.to.empty() ? swept.highest_last
                                 : ParseFinite(options.to, "--to");
    if (!std::isfinite(plan.from) || !std::isfinite(plan.to) ||
        !std::isfinite(plan.to - plan.from))
        UsageError("the sweep from " + FormatNumber(plan.from) + " to " +
                   FormatNumber(plan.to) +
                   " is not a finite range; give --from and --to");
    plan.steps = options.steps.empty()
                     ? kDefaultSteps
                     : ParseCount(options.steps, "--steps", 1, max_steps);

    if (!options.at.empty()) {
        plan.base = ParseNumberList(options.at, "--at");
        if (plan.base.size() != static_cast<size_t>(inputs))
            UsageError("--at gives " + std::to_string(plan.base.size()) +
                       (plan.base.size() == 1 ? " coordinate" : " coordinates") +
                       ", but the table has " + std::to_string(inputs) +
                       (inputs == 1 ? " input" : " inputs") +
                       " (the swept one is ignored)");
        return plan;
    }
    // No base given: hold every other input in the middle of its grid.
    plan.base.assign(static_cast<size_t>(inputs), 0.0);
    std::vector<std::string> held;
    for (int i = 0; i < inputs; ++i) {
        const LevelShape &level = shape.levels[static_cast<size_t>(i)];
        plan.base[static_cast<size_t>(i)] =
            level.lowest_first / 2 + level.highest_last / 2;
        if (i != plan.var)
            held.push_back(InputName(i) + " = " +
                           FormatNumber(plan.base[static_cast<size_t>(i)]));
    }
    if (!held.empty()) {
        std::string list;
        for (size_t k = 0; k < held.size(); ++k)
            list += (k ? ", " : "") + held[k];
        std::cerr << "tarsolin: holding " << list
                  << " (the middle of the grid); choose with --at\n";
    }
    return plan;
}

// Sets up the model, the settings and the plan shared by sweep and plot.
struct Sweep {
    Sweep(const Library &library, const SweepOptions &options,
          long long max_steps)
        : table(ReadTableFile(library, options.file)),
          settings(ParseSettings(options.interp, options.extrap,
                                 table.shape.num_inds, library)),
          plan(PlanSweep(options, table.shape, max_steps)),
          model(library, table, settings), x(plan.base)
    {
    }

    void EvaluateAt(double value)
    {
        x[static_cast<size_t>(plan.var)] = value;
        model.Evaluate(x.data());
    }

    TableFile table;
    Settings settings;
    SweepPlan plan;
    Model model;
    std::vector<double> x;
};

std::string Describe(const Sweep &sweep, const std::string &file)
{
    std::string kinds;
    for (const std::string &kind : sweep.model.ExtrapolationNames())
        kinds += (kinds.empty() ? "" : ", ") + kind;
    return file + ": " + sweep.model.InterpolationName() + ", extrapolation " +
           kinds;
}

} // namespace

int RunSweep(const Library &library, const SweepOptions &options)
{
    Sweep sweep(library, options, kMaxSweepSteps);
    const Model &model = sweep.model;
    const int inputs = model.NumInputs();
    const int outputs = model.NumOutputs();

    std::string line = InputName(sweep.plan.var);
    for (int d = 0; d < outputs; ++d)
        line += "," + OutputName(d);
    for (int d = 0; d < outputs; ++d)
        for (int i = 0; i < inputs; ++i)
            line += "," + DerivName(d, i);
    line += "\n";
    std::fputs(line.c_str(), stdout);

    Progress progress("sweep", static_cast<unsigned long long>(sweep.plan.steps) + 1);
    for (long long k = 0; k <= sweep.plan.steps; ++k) {
        progress.Update(static_cast<unsigned long long>(k));
        double value = sweep.plan.X(k);
        sweep.EvaluateAt(value);
        line = FormatNumber(value);
        for (int d = 0; d < outputs; ++d)
            line += "," + FormatNumber(model.Output(d));
        for (int d = 0; d < outputs; ++d)
            for (int i = 0; i < inputs; ++i)
                line += "," + FormatNumber(model.Deriv(d, i));
        line += "\n";
        if (std::fputs(line.c_str(), stdout) == EOF)
            DataError(std::string("cannot write the sweep: ") +
                      std::strerror(errno));
    }
    return 0;
}

int RunPlot(const Library &library, const SweepOptions &options)
{
    Sweep sweep(library, options, kMaxPlotSteps);
    const Model &model = sweep.model;
    const SweepPlan &plan = sweep.plan;
    const int outputs = model.NumOutputs();
    const int var = plan.var;
    const LevelShape &swept = sweep.table.shape.levels[static_cast<size_t>(var)];

    PlotData plot;
    plot.title = Describe(sweep, options.file);
    std::string held;
    for (int i = 0; i < model.NumInputs(); ++i)
        if (i != var)
            held += (held.empty() ? "; " : ", ") + InputName(i) + " = " +
                    FormatNumber(plan.base[static_cast<size_t>(i)]);
    plot.subtitle = InputName(var) + " from " + FormatNumber(plan.from) +
                    " to " + FormatNumber(plan.to) + " in " +
                    std::to_string(plan.steps) + " steps and through its grid points" + held;
    plot.x_label = InputName(var);
    plot.deriv_label = "d/d" + InputName(var);
    plot.values.resize(static_cast<size_t>(outputs));
    plot.derivs.resize(static_cast<size_t>(outputs));
    plot.grid_values.resize(static_cast<size_t>(outputs));
    for (int d = 0; d < outputs; ++d)
        plot.output_names.push_back(OutputName(d));
    plot.grid_first = swept.lowest_first;
    plot.grid_last = swept.highest_last;

    // The grid points of the swept input (every sub-table's, where they
    // differ) that lie in the sweep.  The curves pass through them as well
    // as through the even steps, so that a kink at a grid point is drawn
    // where it is.
    const double low = std::min(plan.from, plan.to);
    const double high = std::max(plan.from, plan.to);
    for (double g : swept.union_grid)
        if (g >= low && g <= high)
            plot.grid_x.push_back(g);
    std::vector<double> xs(plot.grid_x);
    for (long long k = 0; k <= plan.steps; ++k)
        xs.push_back(plan.X(k));
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());

    Progress progress("plot", xs.size());
    for (size_t k = 0; k < xs.size(); ++k) {
        progress.Update(k);
        sweep.EvaluateAt(xs[k]);
        plot.x.push_back(xs[k]);
        for (int d = 0; d < outputs; ++d) {
            plot.values[static_cast<size_t>(d)].push_back(model.Output(d));
            plot.derivs[static_cast<size_t>(d)].push_back(model.Deriv(d, var));
        }
    }
    for (double g : plot.grid_x) {
        sweep.EvaluateAt(g);
        for (int d = 0; d < outputs; ++d)
            plot.grid_values[static_cast<size_t>(d)].push_back(model.Output(d));
    }

    std::string svg = RenderSvg(plot);
    FILE *file = std::fopen(options.output.c_str(), "w");
    if (!file)
        DataError("cannot write " + options.output + ": " + std::strerror(errno));
    bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    written = (std::fclose(file) == 0) && written;
    if (!written)
        DataError("cannot write " + options.output + ": " + std::strerror(errno));
    std::printf("wrote %s: %d %s and %s derivative%s over %s from %s to %s "
                "(%zu points), %zu grid points marked\n",
                options.output.c_str(), outputs,
                outputs == 1 ? "output" : "outputs",
                outputs == 1 ? "its" : "their", outputs == 1 ? "" : "s",
                InputName(var).c_str(), FormatNumber(plan.from).c_str(),
                FormatNumber(plan.to).c_str(), plot.x.size(),
                plot.grid_x.size());
    return 0;
}

} // namespace tool
