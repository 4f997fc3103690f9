/*
 * Drives a StageProgress with a clock moved by hand and checks what reaches the sink. The fixture
 * chains a RecordingSink, an observer bound to window 7 and the progress object, so a test reads
 * back the recorded calls. Time stands still until a test adds to now, which makes the throttling
 * exact.
 */
#include "run/stage_progress.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "recording_sink.hpp"

namespace morwick {
namespace {

using namespace std::chrono_literals;
using testing::RecordingSink;
using testing::SinkCall;

class StageProgressTest : public ::testing::Test {
 protected:
  std::vector<int> values() const {
    std::vector<int> result;
    for (const SinkCall& call : sink.calls()) result.push_back(call.value);
    return result;
  }

  RecordingSink sink;
  ProgressSinkObserver observer{sink, 7};
  std::chrono::steady_clock::time_point now{};
  // Built from observer, which is built from sink, so the order of these fields matters.
  StageProgress progress{observer, [this] { return now; }};
};

TEST_F(StageProgressTest, SendsTheStageAndTheFirstAdvanceAtOnce) {
  progress.show_stage("Извлечение кадастровых номеров...", 50, 75);
  progress.advance(1, 4);
  const auto calls = sink.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].window, 7u);
  EXPECT_EQ(calls[0].value, 50);
  EXPECT_EQ(calls[1].text, "Извлечение кадастровых номеров...");
  EXPECT_EQ(calls[1].value, 56);  // a quarter of the way from 50 to 75, rounded down
}

TEST_F(StageProgressTest, SendsAtMostOneAdvancePerInterval) {
  progress.show_stage("Организация всех найденных файлов...", 75, 85);
  for (std::size_t done = 1; done <= 100; ++done) {
    progress.advance(done, 100);
    now += 10ms;  // a hundred items in one second
  }
  const std::vector<int> sent = values();
  // The stage, the first advance, then one every 100 ms: about ten in the second.
  EXPECT_GE(sent.size(), 10u);
  // Advances come at 0, 10, ... 990 ms; those at 0, 100, ... 900 pass, and the stage makes eleven.
  EXPECT_LE(sent.size(), 12u);
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GE(sent[i], sent[i - 1]);
    EXPECT_GE(sent[i], 75);
    EXPECT_LE(sent[i], 85);
  }
}

TEST_F(StageProgressTest, SkipsAdvancesThatWouldNotMoveTheBar) {
  progress.show_stage("Организация всех найденных файлов...", 75, 85);
  progress.advance(1, 1000);
  for (std::size_t done = 2; done <= 50; ++done) {
    now += 1s;
    progress.advance(done, 1000);  // 75 + 10 * 50 / 1000 < 76
  }
  // The second 75 is the first advance, sent although the value is the same.
  EXPECT_EQ(values(), (std::vector<int>{75, 75}));
}

TEST_F(StageProgressTest, ReachesButNeverPassesTheNextStage) {
  progress.show_stage("Копирование всех найденных файлов...", 80, 85);
  progress.advance(1, 2);
  now += 1s;
  progress.advance(2, 2);
  now += 1s;
  // Unclamped this would be 80 + 5 * 5 / 2 = 92; held at 85 it repeats the last value and is not
  // sent.
  progress.advance(5, 2);  // more done than announced
  EXPECT_EQ(values(), (std::vector<int>{80, 82, 85}));
}

TEST_F(StageProgressTest, EachStageStartsItsOwnThrottle) {
  progress.show_stage("Организация файлов из Excel списка...", 70, 80);
  progress.advance(1, 2);
  progress.show_stage("Копирование всех найденных файлов...", 80, 85);
  // The clock has not moved since 75 was sent, so 82 passes only because show_stage restarts the
  // throttle.
  progress.advance(1, 2);
  EXPECT_EQ(values(), (std::vector<int>{70, 75, 80, 82}));
}

TEST_F(StageProgressTest, IgnoresAdvancesWithoutItemsOrBeforeAnyStage) {
  progress.advance(1, 2);
  progress.show_stage("Поиск XML файлов...", 10, 30);
  progress.advance(0, 0);
  EXPECT_EQ(values(), (std::vector<int>{10}));
}

}  // namespace
}  // namespace morwick
