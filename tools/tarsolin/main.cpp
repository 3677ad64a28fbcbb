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

constexpr const char kInterpHelp[] =
    "Interpolation type: nospline (piecewise linear, the default), "
    "lastspline (spline along the last input), deepspline (spline along "
    "every input) or lookup (grid values only; current build)";
constexpr const char kExtrapHelp[] =
    "Extrapolation beyond the grid, one kind per input, comma-separated "
    "(or one kind for all): linear (the default), periodic, halfperiod, "
    "constant, even or odd";

void AddModelOptions(CLI::App *command, ModelOptions *options)
{
    command->add_option("FILE", options->file,
                        "Table text file (the .MODEL statement, or a bare "
                        "number list)")
        ->required();
    command->add_option("--interp", options->interp, kInterpHelp)
        ->type_name("TYPE");
    command->add_option("--extrap", options->extrap, kExtrapHelp)
        ->type_name("KIND[,KIND...]");
}

void AddSweepOptions(CLI::App *command, SweepOptions *options)
{
    AddModelOptions(command, options);
    command->add_option("--var", options->var,
                        "The input to sweep, 1 for the first (or x1)")
        ->type_name("K")
        ->required();
    command->add_option("--from", options->from,
                        "Start of the sweep (default: the input's first grid point)")
        ->type_name("A");
    command->add_option("--to", options->to,
                        "End of the sweep (default: its last grid point)")
        ->type_name("B");
    command->add_option("--steps", options->steps,
                        "Number of equal steps from A to B; N + 1 points "
                        "(default 100)")
        ->type_name("N");
    command->add_option("--at", options->at,
                        "Values of every input, comma-separated; the swept "
                        "one is ignored (default: the middle of each grid)")
        ->type_name("BASE");
}

constexpr const char kFooter[] =
    "Exit status: 0 on success, 1 for bad input data or a failed operation, "
    "2 for a bad command line.\n"
    "Inputs are named x1, x2, ... and outputs y1, y2, ... in the order of "
    "the table.";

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
                   "The Tarsolin library to load (default: the current build "
                   "beside the program), e.g. libtarsolin_legacy.so")
        ->type_name("PATH");

    std::string info_file;
    CLI::App *info = app.add_subcommand(
        "info", "Show a table's inputs and outputs, its size and the memory "
                "the model takes");
    info->add_option("FILE", info_file, "Table text file")->required();

    EvalOptions eval_options;
    CLI::App *eval = app.add_subcommand(
        "eval", "Evaluate at one point: outputs, derivatives, range flags");
    AddModelOptions(eval, &eval_options);
    eval->add_option("--at", eval_options.at,
                     "The point, one value per input, comma- or "
                     "blank-separated; - reads one point per line from "
                     "standard input and writes one CSV line for each")
        ->type_name("X1,X2,...|-")
        ->required();
    eval->add_flag("--no-header", eval_options.no_header,
                   "With --at -: no header row");

    SweepOptions sweep_options;
    CLI::App *sweep = app.add_subcommand(
        "sweep", "Sweep one input; CSV of the input, every output and every "
                 "derivative");
    AddSweepOptions(sweep, &sweep_options);

    SweepOptions plot_options;
    CLI::App *plot = app.add_subcommand(
        "plot", "Sweep one input and draw the outputs and their derivatives "
                "as an SVG picture");
    AddSweepOptions(plot, &plot_options);
    plot->add_option("-o,--output", plot_options.output, "The SVG file to write")
        ->type_name("OUT.svg")
        ->required();

    ConvertOptions to_mdx_options;
    CLI::App *to_mdx = app.add_subcommand(
        "to-mdx", "Convert a table text file to an MDX file");
    to_mdx->add_option("TEXT_FILE", to_mdx_options.input, "Table text file")
        ->required();
    to_mdx->add_option("MDX_FILE", to_mdx_options.output, "MDX file to write")
        ->required();

    ConvertOptions to_text_options;
    CLI::App *to_text = app.add_subcommand(
        "to-text", "Convert an MDX file to a table text file");
    to_text->add_option("MDX_FILE", to_text_options.input, "MDX file")
        ->required();
    to_text->add_option("TEXT_FILE", to_text_options.output,
                        "Table text file to write")
        ->required();
    to_text->add_option("--columns", to_text_options.columns,
                        "Column mode (current build): the first K channels "
                        "of a form-A file are sample columns of the inputs, "
                        "the others of the outputs; a grid is assembled and "
                        "its gaps filled")
        ->type_name("K");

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
