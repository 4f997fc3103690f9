/*
 * Checks two ways of spreading numbered items over threads. In ordered_parallel_map each worker
 * makes a state and turns items into results with it, while a consumer takes the results in item
 * order and a window bounds how many wait. parallel_for and parallel_for_workers run jobs in tasks
 * of several items and return no results. Counters that threads share are atomic; the plain
 * vectors rely on consumer calls not overlapping, or on each worker keeping to its own slot. In
 * both families an exception must reach the caller and leave later items undone.
 */
#include "platform/ordered_parallel_map.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace morwick {
namespace {

// Uneven work, so that later items often finish before earlier ones.
void uneven_pause(std::size_t i) { std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 400)); }

// The atomic member makes this type neither copyable nor movable, so the map has to build each
// state in place from the maker's return value.
struct WorkerState {
  std::atomic<bool> busy{false};
};

class OrderedParallelMap : public ::testing::TestWithParam<unsigned> {};

TEST_P(OrderedParallelMap, ConsumesEveryResultInItemOrder) {
  const unsigned threads = GetParam();
  constexpr std::size_t kItems = 200;
  std::atomic<int> states_made{0};
  std::vector<std::size_t> consumed;

  ordered_parallel_map(
      kItems, threads, 3,
      [&] {
        ++states_made;
        return WorkerState();
      },
      [](WorkerState& state, std::size_t i) {
        // A state is never used by two threads at once.
        EXPECT_FALSE(state.busy.exchange(true));
        // Pausing while the flag is up gives a second user of this state time to be caught. Items
        // 1 and 2 pause for 319 and 238 microseconds, so the later one can finish first.
        uneven_pause(i);
        state.busy = false;
        return i * i;
      },
      [&](std::size_t i, std::size_t square) {
        EXPECT_EQ(square, i * i);
        consumed.push_back(i);
      });

  ASSERT_EQ(consumed.size(), kItems);
  for (std::size_t i = 0; i < kItems; ++i) EXPECT_EQ(consumed[i], i);
  EXPECT_EQ(states_made, static_cast<int>(threads));
}

TEST_P(OrderedParallelMap, KeepsAtMostAWindowOfResultsWaiting) {
  const unsigned threads = GetParam();
  const std::size_t window = threads + 2;
  std::atomic<std::size_t> produced{0};
  std::size_t most_waiting = 0;

  ordered_parallel_map(
      100, threads, window, [] { return 0; },
      [&](int&, std::size_t i) {
        ++produced;
        return i;
      },
      [&](std::size_t i, std::size_t) {
        // A slow consumer lets the workers run ahead as far as they may.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Items 0 to i have left the window, hence i + 1: with 9 produced while item 4 is
        // consumed, 4 are waiting. Item i was counted before it got here, so the unsigned
        // subtraction cannot wrap.
        most_waiting = std::max(most_waiting, produced.load() - (i + 1));
      });

  EXPECT_LE(most_waiting, window);
}

TEST_P(OrderedParallelMap, FailureOfAnItemReachesTheCallerAfterEarlierItems) {
  const unsigned threads = GetParam();
  std::vector<std::size_t> consumed;

  const auto run = [&] {
    ordered_parallel_map(
        50, threads, 4, [] { return 0; },
        [](int&, std::size_t i) {
          uneven_pause(i);
          if (i == 17) throw std::runtime_error("item 17 failed");
          return i;
        },
        [&](std::size_t i, std::size_t) { consumed.push_back(i); });
  };

  EXPECT_THROW(
      {
        try {
          run();
        } catch (const std::runtime_error& failure) {
          // EXPECT_THROW checks only the type, so the message is compared here and the exception
          // rethrown for the outer check.
          EXPECT_STREQ(failure.what(), "item 17 failed");
          throw;
        }
      },
      std::runtime_error);
  // Items 0 to 16 make 17 results; any later item that finished before the failure must not be
  // consumed.
  ASSERT_EQ(consumed.size(), 17u);
  EXPECT_EQ(consumed.back(), 16u);
}

TEST_P(OrderedParallelMap, FailureWhileConsumingStopsTheWorkers) {
  const unsigned threads = GetParam();
  std::atomic<std::size_t> produced{0};

  EXPECT_THROW(ordered_parallel_map(
                   1000, threads, 4, [] { return 0; },
                   [&](int&, std::size_t i) {
                     ++produced;
                     return i;
                   },
                   [](std::size_t i, std::size_t) {
                     if (i == 3) throw std::logic_error("stop");
                   }),
               std::logic_error);
  // Returning means the workers were joined; they stopped long before the end.
  EXPECT_LT(produced.load(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Threads, OrderedParallelMap, ::testing::Values(1u, 2u, 4u, 8u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return std::to_string(info.param) + (info.param == 1 ? "Thread" : "Threads");
                         });

TEST(OrderedParallelMapEdges, NoItemsCallsNothing) {
  bool called = false;
  ordered_parallel_map(
      0, 4, 4,
      [&] {
        // Even making a state counts as a call, although four threads were asked for.
        called = true;
        return 0;
      },
      [&](int&, std::size_t i) { return i; }, [&](std::size_t, std::size_t) { called = true; });
  EXPECT_FALSE(called);
}

// Each item exactly once, whatever the split into tasks and threads (items past the last
// whole task included).
TEST(ParallelFor, DoesEveryItemOnce) {
  struct Case {
    std::size_t count;
    std::size_t per_task;
    unsigned threads;
  };
  // 1001 items at 64 a task make 15 whole tasks (960 items) and a last one of 41. A task size of 0
  // must still cover all 5 items.
  for (const Case& c :
       {Case{0, 4, 4}, Case{1, 64, 8}, Case{1000, 1, 4}, Case{1001, 64, 8}, Case{1001, 64, 1}, Case{5, 0, 3}}) {
    std::vector<std::atomic<int>> done(c.count);
    parallel_for(c.count, c.per_task, c.threads, [&](std::size_t i) { ++done[i]; });
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(done[i].load(), 1) << "item " << i << " of " << c.count << ", " << c.per_task << " a task";
    }
  }
}

// Each job is told its thread: one of parallel_workers, each thread's state its own.
TEST(ParallelFor, TellsEachJobItsWorker) {
  // 1000 items at 10 a task are 100 tasks, enough for all 4 threads; 5 items fill one task and
  // need one worker. No items still give 1.
  const std::size_t workers = parallel_workers(1000, 10, 4);
  EXPECT_EQ(workers, 4u);
  EXPECT_EQ(parallel_workers(5, 10, 4), 1u);
  EXPECT_EQ(parallel_workers(0, 10, 4), 1u);
  std::vector<std::size_t> done_by(workers, 0);  // each written by its own thread alone
  parallel_for_workers(1000, 10, 4, [&](std::size_t, unsigned worker) {
    // A failed ASSERT_LT returns from this lambda only, before the index could run past done_by.
    ASSERT_LT(worker, workers);
    ++done_by[worker];
  });
  std::size_t done = 0;
  for (const std::size_t count : done_by) done += count;
  EXPECT_EQ(done, 1000u);
}

TEST(ParallelFor, FailureReachesTheCallerAndStopsTheRest) {
  std::atomic<std::size_t> done{0};
  EXPECT_THROW(parallel_for(100000, 1, 4,
                            [&](std::size_t i) {
                              // The throwing item is never counted, so a run that failed to stop
                              // would reach 99999; the bound below must be strictly under that.
                              if (i == 10) throw std::runtime_error("item 10");
                              ++done;
                            }),
               std::runtime_error);
  // Returning means every thread was joined; the tasks after the failure were left.
  EXPECT_LT(done.load(), 100000u - 1);
}

}  // namespace
}  // namespace morwick
