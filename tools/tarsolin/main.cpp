/*
 * tarsolin - look at a table model before it goes into a simulator:
 * inspect, evaluate, sweep and plot it, and convert it between the table
 * text and the MDX file.
 *
 * The program is a host like any simulator: it loads the library with
 * dlopen and calls only its exports (library.h), by default the current
 * build found beside the program, or the one --lib names.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "commands.h"
#include "errors.h"
#include "library.h"

namespace {

using namespace tool;

// Option texts stay short, since the help does not wrap them; the
// footers of the commands say the rest.
void AddModelOptions(CLI::App *command, ModelOptions *options)
{
    command->add_option("FILE", options->file, "Table text file")->required();
    command->add_option("--interp", options->interp,
                        "nospline (default), lastspline, deepspline, lookup")
        ->type_name("TYPE");
    command->add_option("--extrap", options->extrap,
                        "One kind per input, or one for all")
        ->type_name("KIND[,KIND...]");
}

void AddSweepOptions(CLI::App *command, SweepOptions *options)
{
    AddModelOptions(command, options);
    command->add_option("--var", options->var, "The input to sweep: 1 (or x1), 2, ...")
        ->type_name("K")
        ->required();
    command->add_option("--from", options->from, "Start (default: its first grid point)")
        ->type_name("A");
    command->add_option("--to", options->to, "End (default: its last grid point)")
        ->type_name("B");
    command->add_option("--steps", options->steps, "Equal steps, N + 1 points (default 100)")
        ->type_name("N");
    command->add_option("--at", options->at, "Every input's value; the swept one is ignored")
        ->type_name("BASE");
}

constexpr const char kFooter[] =
    "FILE is a table text file: the statement \".MODEL xxxxxxx pwl TABLE=(...)\"\n"
    "on one line or continued with \"+ \", or a bare number list.  Inputs are\n"
    "x1, x2, ..., outputs y1, y2, ..., in the order of the table.\n"
    "Exit status: 0 success, 1 bad input data or a failed operation,\n"
    "2 a bad command line.";

constexpr const char kModelFooter[] =
    "TYPE: nospline (piecewise linear), lastspline (spline along the last\n"
    "input), deepspline (spline along every input), lookup (grid values only,\n"
    "+inf between them; current build).\n"
    "KIND: linear, periodic, halfperiod, constant, even, odd; the default is\n"
    "linear, and constant under lookup.";

constexpr const char kEvalFooter[] =
    "Prints the outputs, the derivative of each output with respect to each\n"
    "input, and where the point lies outside the grid.  With --at -, reads one\n"
    "point per line from standard input (blank- or comma-separated; blank\n"
    "lines and lines starting with # are skipped) and writes CSV: the inputs,\n"
    "the outputs, the derivatives dyD/dxI, and per input the range flags\n"
    "(0 inside, 1 below the grid, 2 above).";

constexpr const char kSweepFooter[] =
    "Writes CSV with a header row: the swept input, every output and every\n"
    "derivative.  Without --at the other inputs are held in the middle of\n"
    "their grids.";

constexpr const char kPlotFooter[] =
    "Writes an SVG picture: the outputs above, their derivatives with respect\n"
    "to the swept input below, one colour per output; the curves pass through\n"
    "the swept axis's grid points, which are marked.";

constexpr const char kToTextFooter[] =
    "--columns K (current build): the first K channels of a form-A file are\n"
    "sample columns of the inputs, the others of the outputs; the library\n"
    "assembles a grid from the samples and fills its gaps.";

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Inspect, evaluate, plot and convert Tarsolin table models.",
                 "tarsolin"};
    app.footer(kFooter);
    app.require_subcommand(1);
    app.fallthrough();
    app.set_version_flag("--version", "tarsolin 1.0");
    std::string lib_path;
    app.add_option("--lib", lib_path,
                   "Library to load (default: the current build here)")
        ->type_name("PATH");

    std::string info_file;
    CLI::App *info = app.add_subcommand(
        "info", "Inputs, grids, outputs, size and memory of a table");
    info->add_option("FILE", info_file, "Table text file")->required();
    info->footer("Shows every input's grid (point count, first and last point, "
                 "whether all\nsub-tables share it), every output's range, the "
                 "number of points and\nthe memory the loaded model takes.");

    EvalOptions eval_options;
    CLI::App *eval = app.add_subcommand(
        "eval", "Outputs, derivatives and range flags at a point");
    AddModelOptions(eval, &eval_options);
    eval->add_option("--at", eval_options.at,
                     "The point; - reads points from standard input")
        ->type_name("X1,X2,...|-")
        ->required();
    eval->add_flag("--no-header", eval_options.no_header,
                   "With --at -: no header row");
    eval->footer(std::string(kEvalFooter) + "\n\n" + kModelFooter);

    SweepOptions sweep_options;
    CLI::App *sweep = app.add_subcommand(
        "sweep", "Sweep one input: CSV of outputs and derivatives");
    AddSweepOptions(sweep, &sweep_options);
    sweep->footer(std::string(kSweepFooter) + "\n\n" + kModelFooter);

    SweepOptions plot_options;
    CLI::App *plot = app.add_subcommand(
        "plot", "Sweep one input and draw it as an SVG picture");
    AddSweepOptions(plot, &plot_options);
    plot->add_option("-o,--output", plot_options.output, "The SVG file to write")
        ->type_name("OUT.svg")
        ->required();
    plot->footer(std::string(kPlotFooter) + "\n" + kSweepFooter + "\n\n" +
                 kModelFooter);

    ConvertOptions to_mdx_options;
    CLI::App *to_mdx = app.add_subcommand(
        "to-mdx", "Convert table text to an MDX file");
    to_mdx->add_option("TEXT_FILE", to_mdx_options.input, "Table text file")
        ->required();
    to_mdx->add_option("MDX_FILE", to_mdx_options.output, "MDX file to write")
        ->required();

    ConvertOptions to_text_options;
    CLI::App *to_text = app.add_subcommand(
        "to-text", "Convert an MDX file to table text");
    to_text->add_option("MDX_FILE", to_text_options.input, "MDX file")
        ->required();
    to_text->add_option("TEXT_FILE", to_text_options.output,
                        "Table text file to write")
        ->required();
    to_text->add_option("--columns", to_text_options.columns,
                        "Column mode: K input columns")
        ->type_name("K");
    to_text->footer(kToTextFooter);

    // CLI11 reports a mistyped command only as a missing one; name it.
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        if (arg == "--lib") {
            ++k;
            continue;
        }
        if (arg.empty() || arg[0] == '-')
            continue;
        bool known = false;
        for (const CLI::App *command : app.get_subcommands({}))
            known |= command->check_name(arg);
        if (!known) {
            std::cerr << "tarsolin: unknown command '" << arg
                      << "' (choose info, eval, sweep, plot, to-mdx or "
                         "to-text)\nRun 'tarsolin --help' for usage.\n";
            return kUsageError;
        }
        break;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::cerr << "tarsolin: " << e.what() << "\n"
                  << "Run 'tarsolin --help' or 'tarsolin COMMAND --help' for "
                     "usage.\n";
        return kUsageError;
    }

    try {
        Library library = OpenLibrary(lib_path);
        int status = kSuccess;
        if (info->parsed())
            status = RunInfo(library, info_file);
        else if (eval->parsed())
            status = RunEval(library, eval_options);
        else if (sweep->parsed())
            status = RunSweep(library, sweep_options);
        else if (plot->parsed())
            status = RunPlot(library, plot_options);
        else if (to_mdx->parsed())
            status = RunToMdx(library, to_mdx_options);
        else if (to_text->parsed())
            status = RunToText(library, to_text_options);
        if (std::fflush(stdout) != 0) {
            std::cerr << "tarsolin: cannot write the output\n";
            return kDataError;
        }
        return status;
    } catch (const ToolError &error) {
        std::fflush(stdout);
        std::cerr << "tarsolin: " << error.what() << "\n";
        return error.status;
    } catch (const std::bad_alloc &) {
        std::fflush(stdout);
        std::cerr << "tarsolin: out of memory\n";
        return kDataError;
    } catch (const std::exception &error) {
        std::fflush(stdout);
        std::cerr << "tarsolin: " << error.what() << "\n";
        return kDataError;
    }
}
