// Runs a job on each of n items on several threads and hands the results to the calling
// thread strictly in item order, so that what the caller does with them (storing, writing
// diagnostics) happens exactly as in a sequential loop.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace morwick {

// 0 means all hardware threads (at least one).
inline unsigned resolve_thread_count(unsigned requested) {
  if (requested != 0) return requested;
  return std::max(1u, std::thread::hardware_concurrency());
}

// For i in 0..count-1: result = produce(state, i), then consume(i, std::move(result)) on
// the calling thread, in order of i. Up to thread_count threads produce, the calling
// thread among them (it produces while its next result is not ready), each with its own
// state made by make_state(). At most `window` produced results wait to be consumed.
// An exception from produce reaches the caller when its item's turn comes (after all
// earlier items were consumed); one from consume reaches it at once. Either way the
// other threads are stopped and joined first.
template <typename MakeState, typename Produce, typename Consume>
void ordered_parallel_map(std::size_t count, unsigned thread_count, std::size_t window, MakeState make_state,
                          Produce produce, Consume consume) {
  using State = decltype(make_state());
  using Result = decltype(produce(std::declval<State&>(), std::size_t{}));

  if (count == 0) return;
  const std::size_t threads = std::min<std::size_t>(std::max(1u, thread_count), count);
  if (threads == 1) {
    State state = make_state();
    for (std::size_t i = 0; i < count; ++i) consume(i, produce(state, i));
    return;
  }
  window = std::max(window, threads);

  // The holder builds a state in place, so a state need not be movable. All are made
  // before any thread starts: a failure to make one simply reaches the caller.
  struct StateHolder {
    State state;
    explicit StateHolder(MakeState& make) : state(make()) {}
  };
  std::vector<std::unique_ptr<StateHolder>> states;
  for (std::size_t t = 0; t < threads; ++t) states.push_back(std::make_unique<StateHolder>(make_state));

  using Slot = std::optional<std::variant<Result, std::exception_ptr>>;
  std::vector<Slot> slots(window);  // item i waits in slots[i % window]
  std::mutex mutex;
  std::condition_variable item_ready;  // the calling thread waits for item `consumed`
  std::condition_variable room_free;
  std::size_t next_item = 0;
  std::size_t consumed = 0;
  std::size_t workers_waiting = 0;
  bool stopping = false;

  // Both under the lock.
  const auto can_claim = [&] { return next_item < count && next_item < consumed + window; };
  const auto produce_into_slot = [&](State& state, std::size_t i) {
    Slot outcome;
    try {
      outcome.emplace(std::in_place_index<0>, produce(state, i));
    } catch (...) {
      outcome.emplace(std::in_place_index<1>, std::current_exception());
    }
    std::lock_guard lock(mutex);
    slots[i % window] = std::move(outcome);
    // Waking the calling thread for any other item would only put it back to sleep.
    if (i == consumed) item_ready.notify_one();
  };

  const auto work = [&](State& state) {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(mutex);
        ++workers_waiting;
        room_free.wait(lock, [&] { return stopping || next_item >= count || can_claim(); });
        --workers_waiting;
        if (stopping || next_item >= count) return;
        i = next_item++;
      }
      produce_into_slot(state, i);
    }
  };

  std::vector<std::thread> workers;
  const auto stop_and_join = [&] {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    room_free.notify_all();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
  };

  try {
    workers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work, std::ref(states[t]->state));
    State& own_state = states[0]->state;
    for (std::size_t i = 0; i < count; ++i) {
      Slot slot;
      bool wake_worker = false;
      {
        std::unique_lock lock(mutex);
        while (!slots[i % window].has_value()) {
          if (can_claim()) {
            const std::size_t claimed = next_item++;
            lock.unlock();
            produce_into_slot(own_state, claimed);
            lock.lock();
          } else {
            item_ready.wait(lock, [&] { return slots[i % window].has_value(); });
          }
        }
        slot = std::move(slots[i % window]);
        slots[i % window].reset();
        consumed = i + 1;
        wake_worker = workers_waiting > 0;
      }
      if (wake_worker) room_free.notify_one();
      if (slot->index() == 1) std::rethrow_exception(std::get<1>(*slot));
      consume(i, std::move(std::get<0>(*slot)));
    }
  } catch (...) {
    stop_and_join();
    throw;
  }
  stop_and_join();
}

// The threads parallel_for and parallel_for_workers use for count items, per_task to a task,
// on up to thread_count threads (0: all).
inline std::size_t parallel_workers(std::size_t count, std::size_t per_task, unsigned thread_count) {
  per_task = std::max<std::size_t>(per_task, 1);
  const std::size_t tasks = (count + per_task - 1) / per_task;
  return std::max<std::size_t>(1, std::min<std::size_t>(resolve_thread_count(thread_count), tasks));
}

// job(i, worker) for each i in 0..count-1, per_task items to a task, on the threads of
// parallel_workers(count, per_task, thread_count), the worker being which of them (0 is the
// calling thread): for what each thread keeps of its own. Returns once every item is done.
// For many small jobs whose results the caller keeps where each job puts them: the tasks are
// taken from a shared counter, in no order and with no waiting between them. The first
// exception thrown reaches the caller once every thread has stopped; the tasks not yet taken
// are then left undone.
template <typename Job>
void parallel_for_workers(std::size_t count, std::size_t per_task, unsigned thread_count, Job job) {
  per_task = std::max<std::size_t>(per_task, 1);
  const std::size_t tasks = (count + per_task - 1) / per_task;
  if (tasks == 0) return;
  const std::size_t threads = parallel_workers(count, per_task, thread_count);
  if (threads == 1) {
    for (std::size_t i = 0; i < count; ++i) job(i, 0u);
    return;
  }
  std::atomic<std::size_t> next_task{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const auto work = [&](unsigned worker) {
    for (;;) {
      const std::size_t task = next_task.fetch_add(1, std::memory_order_relaxed);
      if (task >= tasks || failed.load(std::memory_order_relaxed)) return;
      try {
        for (std::size_t i = task * per_task; i < std::min(count, (task + 1) * per_task); ++i) job(i, worker);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        failed = true;
        return;
      }
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  try {
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work, t);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do the work.
  }
  work(0u);
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

// job(i) for each i, as parallel_for_workers runs it.
template <typename Job>
void parallel_for(std::size_t count, std::size_t per_task, unsigned thread_count, Job job) {
  parallel_for_workers(count, per_task, thread_count, [&job](std::size_t i, unsigned) { job(i); });
}

}  // namespace morwick
