// Leaving the program once its event loop has stopped.
#pragma once

namespace morwick::gui {

// Ends the process at once: flushes standard output and error, then exits without running
// any destructor. For when a run's worker may still be going: it could be waiting for the
// stopped GUI thread, or be about to touch objects that destructors would tear down. The
// worker writes every file under a temporary name first, so nothing is left half-written.
[[noreturn]] void leave_without_cleanup(int exit_code);

}  // namespace morwick::gui
