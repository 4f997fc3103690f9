/*
 * Checks the text that TerminalProgressSink writes, byte for byte, against in-memory streams for
 * progress and for results. The last constructor argument chooses between one line redrawn in
 * place and a plain line per update. A window must be shown first, as its id is needed to update
 * or close it. Warnings and errors join the progress stream, and the results text goes to the
 * other.
 */
#include "terminal_progress_sink.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "run/results_message.hpp"
#include "support/case_name.hpp"

namespace morwick::cli {
namespace {

// A stream in memory whose whole content can be read back.
class CapturedStream {
 public:
  // The temporary file is deleted by the system once it is closed, so nothing is left behind.
  CapturedStream() : file_(std::tmpfile(), &std::fclose) {}
  std::FILE* get() const { return file_.get(); }
  std::string text() const {
    std::fflush(file_.get());
    // The position serves as the size, which holds because writing leaves it at the end.
    const long size = std::ftell(file_.get());
    std::string content(static_cast<std::size_t>(size), '\0');
    std::rewind(file_.get());
    const std::size_t read = std::fread(content.data(), 1, content.size(), file_.get());
    content.resize(read);
    // Goes back to the end so that later writes append and the next call measures the whole
    // content again.
    std::fseek(file_.get(), 0, SEEK_END);
    return content;
  }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

struct BarCase {
  const char* name;
  int value;
  const char* expected;

  friend void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }
};

class BarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarTest, DrawsTenCellsAndTheValue) {
  EXPECT_EQ(TerminalProgressSink::format_bar("Поиск XML файлов...", GetParam().value), GetParam().expected);
}

// A cell stands for ten full percent, rounded down: 9 fills none and 99 fills nine. Values outside
// 0 to 100 are moved to the nearer end before both the cells and the number are drawn.
INSTANTIATE_TEST_SUITE_P(
    Values, BarTest,
    ::testing::Values(BarCase{"Zero", 0, "[..........]   0% Поиск XML файлов..."},
                      BarCase{"NineFillsNoCell", 9, "[..........]   9% Поиск XML файлов..."},
                      BarCase{"Half", 50, "[#####.....]  50% Поиск XML файлов..."},
                      BarCase{"NinetyNineFillsNineCells", 99, "[#########.]  99% Поиск XML файлов..."},
                      BarCase{"Full", 100, "[##########] 100% Поиск XML файлов..."},
                      BarCase{"NegativeShownAsZero", -3, "[..........]   0% Поиск XML файлов..."},
                      BarCase{"OverHundredShownAsFull", 140, "[##########] 100% Поиск XML файлов..."}),
    testing::name_of_case<BarCase>);

// Each redraw returns to the line start and erases what a longer text left there. A diagnostic
// first clears the bar, prints its own line and then has the bar drawn again below. Closing ends
// the bar's line, so the warning starts on a new one.
TEST(TerminalProgressSink, OnATerminalRedrawsOneLineAndKeepsItBelowOtherLines) {
  CapturedStream progress, results;
  TerminalProgressSink sink(progress.get(), results.get(), true);
  const ProgressWindowId window = sink.show_progress_window();
  sink.update_progress(window, "Поиск XML файлов...", 10);
  sink.diagnostic_writer()("Найдено XML файлов: 2");
  sink.close_progress_window(window);
  sink.update_progress(window, "Создание отчета...", 95);  // the window is gone: nothing
  sink.show_warning("Предупреждение", "XML файлы не найдены в указанной директории");

  EXPECT_EQ(progress.text(),
            "\r[..........]   0% Инициализация...\x1b[K"
            "\r[#.........]  10% Поиск XML файлов...\x1b[K"
            "\r\x1b[KНайдено XML файлов: 2\n"
            "\r[#.........]  10% Поиск XML файлов...\x1b[K"
            "\n"
            "Предупреждение: XML файлы не найдены в указанной директории\n");
  EXPECT_TRUE(results.text().empty());
}

// Without a terminal there are no control codes and no bar.
TEST(TerminalProgressSink, ElsewhereWritesOneLinePerUpdateAndTheResultsApart) {
  CapturedStream progress, results;
  TerminalProgressSink sink(progress.get(), results.get(), false);
  const ProgressWindowId window = sink.show_progress_window();
  sink.update_progress(window, "Извлечение кадастровых номеров...", 50);
  sink.close_progress_window(window);
  const RunSummary summary{SeekerStatistics{2, 1, 1, 1}, 1, 1, false, 0};
  sink.show_results(summary);

  EXPECT_EQ(progress.text(), "0% Инициализация...\n50% Извлечение кадастровых номеров...\n");
  // The sink adds the line break itself.
  EXPECT_EQ(results.text(), compose_results_text(summary) + "\n");
}

TEST(TerminalProgressSink, ResultsWrittenWholeAreNoWriteFailure) {
  CapturedStream progress, results;
  TerminalProgressSink sink(progress.get(), results.get(), false);
  sink.show_results(RunSummary{SeekerStatistics{2, 1, 1, 1}, 1, 0, false, 0, 1});
  EXPECT_FALSE(sink.results_write_failed());
}

TEST(TerminalProgressSink, AnErrorIsOneLine) {
  CapturedStream progress, results;
  TerminalProgressSink sink(progress.get(), results.get(), false);
  sink.show_error("Ошибка", "Произошла ошибка при обработке: Is a directory");
  EXPECT_EQ(progress.text(), "Ошибка: Произошла ошибка при обработке: Is a directory\n");
}

}  // namespace
}  // namespace morwick::cli
