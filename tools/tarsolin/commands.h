/*
 * commands.h - the subcommands.  Each returns the exit status and throws
 * ToolError for a failure (errors.h); main turns that into a message.
 * Option values arrive as the text the user typed, so that every check
 * can name what was wrong.
 */
#ifndef TARSOLIN_TOOL_COMMANDS_H
#define TARSOLIN_TOOL_COMMANDS_H

#include <string>

#include "library.h"

namespace tool {

struct ModelOptions {
    std::string file;
    std::string interp; // keyword, or empty for the library's default
    std::string extrap; // comma-separated kinds, or empty
};

struct EvalOptions : ModelOptions {
    std::string at; // "X1,X2,..." or "-" for one point per line of stdin
    bool no_header = false;
};

struct SweepOptions : ModelOptions {
    std::string var;   // 1-based input number, or "xK"
    std::string from;  // empty: the swept input's first grid point
    std::string to;    // empty: its last grid point
    std::string steps; // intervals; empty: the default
    std::string at;    // the other inputs; empty: their grid middles
    std::string output; // plot only: the SVG file
};

struct ConvertOptions {
    std::string input;
    std::string output;
    std::string columns; // to-text: independent columns, empty: plain read
};

int RunInfo(const Library &library, const std::string &file);
int RunEval(const Library &library, const EvalOptions &options);
int RunSweep(const Library &library, const SweepOptions &options);
int RunPlot(const Library &library, const SweepOptions &options);
int RunToMdx(const Library &library, const ConvertOptions &options);
int RunToText(const Library &library, const ConvertOptions &options);

} // namespace tool

#endif
