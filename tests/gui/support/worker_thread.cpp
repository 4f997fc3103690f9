/*
 * Runs the task on its own thread while qWaitFor keeps the caller's events going.
 */
#include "worker_thread.hpp"

#include <atomic>
#include <memory>
#include <thread>

#include <QTest>

namespace morwick::gui::testing {

bool run_on_worker_thread(const std::function<void()>& task, int timeout_ms) {
  // Shared ownership, because a detached worker may set it after this function has returned.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([task, done] {
    task();
    done->store(true);
  });
  if (!QTest::qWaitFor([&] { return done->load(); }, timeout_ms)) {
    worker.detach();
    return false;
  }
  worker.join();
  return true;
}

}  // namespace morwick::gui::testing
