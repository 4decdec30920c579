#pragma once

#include <signal.h>

#include <string>

namespace ql {

// Files the program is part way through making (a temporary output, a private repaired copy)
// and empty folders it lends itself are removed should a signal end it (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE, SIGALRM, SIGUSR1 and every other one whose default is to end the program
// and that can be caught), so that nothing half made is left behind. The signal then does what
// it did before: ends the program, or reaches the handler that was installed first (whose
// winding down removes them). A signal that was ignored stays ignored.
void RemoveOnSignal(const std::string& path);
// The file is finished (or gone) and no longer the signal's to remove.
void KeepOnSignal(const std::string& path);

// Those signals, for blocking them while a file is made and listed.
sigset_t EndingSignals();

}  // namespace ql
