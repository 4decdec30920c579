#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ql::cli {

// The cores this process may run on (as taskset or a container leaves them); at least 1.
int UsableCores();

// Runs run(i) for each file in worker processes forked from this one, at most jobs at a time,
// and passes on what each printed, on standard output and standard error, in the files' order,
// standard output's with separator before it when earlier files printed some. Each worker starts
// from this process as it stands, so whatever a file needs that is costly to set up once (Qt,
// the engine) is made in the worker, not here. Returns the highest exit code; stops handing out
// files once standard output has failed.
int RunInWorkers(std::size_t count, const std::function<int(std::size_t)>& run, int jobs,
                 const std::string& separator);

}  // namespace ql::cli
