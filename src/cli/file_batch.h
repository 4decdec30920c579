#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace ql::cli {

// kGoOn when a step found nothing wrong, else the exit code of what it printed.
constexpr int kGoOn = -1;

// The options by which a writing command names one output per input.
inline const TOptionSpec kOutputDirOption{"output-dir", 'o', true};
inline const TOptionSpec kOutputPatternOption{"output-pattern", 0, true};
// How many files are worked on at once; long only, since -j is info's --json.
inline const TOptionSpec kJobsOption{"jobs", 0, true};

// The --jobs of the command line, else the number of cores: kGoOn, or the usage exit code of
// what was said.
int ParseJobs(const TCommandLine& line, int& jobs);

// The inputs of a writing command and the output each is written to.
struct TBatch {
  std::vector<std::string> Inputs;
  std::vector<std::string> Outputs;
};

// Reads the files of a writing command: FILE OUT as ever, or FILE... with -o DIR (each
// output DIR/BASE.extension, BASE the input's name without its extension) or with
// --output-pattern (see ExpandPattern). Before anything is written it refuses, as a usage
// error, two outputs that are one file and an output that is an input by any name; a DIR
// that is not a folder cannot be written to (exit 1). kGoOn, or the exit code of what was
// said.
int PlanOutputs(const TCommandLine& line, const std::string& extension, TBatch& batch);

// The pattern's output name for the input, the index-th (from 1) of the command: %n the
// input's name without its extension or folder, %f its name with the extension, %i the
// index, %% a '%'. Empty for a '%' followed by anything else, or by nothing.
std::string ExpandPattern(const std::string& pattern, const std::string& input, std::size_t index);

// Runs the command on each file, a failing one passed over (its message names it), and returns
// the highest exit code of them; with jobs above 1, jobs files at a time in worker processes
// (batch_workers.h), what each printed passed on in the files' order. Each file's standard
// output follows the separator when an earlier file printed some. Stops once standard output
// has failed, since nothing more can reach it.
int ForEachFile(std::size_t count, const std::function<int(std::size_t)>& run, int jobs = 1,
                const std::string& separator = {});

}  // namespace ql::cli
