// Runs a task on a worker thread, as a run's worker would, while the test's GUI thread keeps
// processing events so that the task's window operations can be carried out.
#pragma once

#include <functional>

namespace morwick::gui::testing {

// True when the task finished within timeout_ms. The thread is joined in every case but a
// timeout, where it is detached so that the failing test can still report.
bool run_on_worker_thread(const std::function<void()>& task, int timeout_ms = 10000);

}  // namespace morwick::gui::testing
