/*
 * command_table.cpp - the rows of the command table and of the program's
 * flags.  A new command is one row here and its define function.
 */
#include <cstdio>

#include "commands.h"

namespace tool {
namespace {

int PrintVersion(const ProgramOptions &)
{
    std::printf("tarsolin 1.0\n");
    return 0;
}

} // namespace

const std::vector<Command> &Commands()
{
    static const std::vector<Command> table = {
        {"info", "Inputs, grids, outputs, size and memory of a table",
         DefineInfo},
        {"eval", "Outputs, derivatives and range flags at a point", DefineEval},
        {"sweep", "Sweep one input: CSV of outputs and derivatives",
         DefineSweep},
        {"plot", "Sweep one input and draw it as an SVG picture", DefinePlot},
        {"from-csv", "Convert CSV samples to table text or an MDX file",
         DefineFromCsv},
        {"to-mdx", "Convert table text to an MDX file", DefineToMdx},
        {"to-text", "Convert an MDX file to table text", DefineToText},
    };
    return table;
}

const std::vector<ProgramFlag> &ProgramFlags()
{
    static const std::vector<ProgramFlag> table = {
        {"--version", "Show the version and exit", PrintVersion},
    };
    return table;
}

} // namespace tool
