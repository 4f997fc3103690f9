// Benchmark driver: with the numbers a run would have found already in a map, loads a
// list, detects its column, extracts the numbers, updates the table and writes the
// updated workbook, as a run does. Prints key=value lines: seconds of each stage, the
// processor time of the whole process, the table's text size, the peak resident memory
// and the peak before the list was touched (the map alone).
//
// Usage: spreadsheet_bench LIST.xlsx NUMBERS.txt OUTPUT.xlsx NUMBERS_PER_FILE
//        spreadsheet_bench --labels COUNT
// The second form builds a table of COUNT header labels, all equal and then all different,
// and prints the seconds of each (labels_repeated_seconds, labels_distinct_seconds).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "number_list/excel_processor.hpp"
#include "platform/diagnostics.hpp"
#include "spreadsheet/table_builder.hpp"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct rusage usage_now() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

// Processor time of the whole process (user and system): steadier than wall time on a
// machine that other work shares.
double cpu_seconds() {
  const struct rusage usage = usage_now();
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Seconds to build a table whose label row holds count labels, equal ones or not.
double seconds_for_labels(std::uint32_t count, bool repeated) {
  const auto start = std::chrono::steady_clock::now();
  morwick::spreadsheet::TableBuilder builder;
  for (std::uint32_t column = 0; column < count; ++column) {
    const std::string label = repeated ? std::string("Кадастровый номер") : "Колонка " + std::to_string(column);
    builder.add_cell(0, column, morwick::spreadsheet::CellValue::of_text(label));
  }
  const auto table = builder.finish();
  if (table.column_count() != count) std::abort();
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--labels") {
    const auto count = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    std::printf("labels=%u\nlabels_repeated_seconds=%.4f\n", count, seconds_for_labels(count, true));
    std::printf("labels_distinct_seconds=%.4f\n", seconds_for_labels(count, false));
    return 0;
  }
  if (argc != 5) {
    std::fputs(
        "usage: spreadsheet_bench LIST.xlsx NUMBERS.txt OUTPUT.xlsx NUMBERS_PER_FILE\n"
        "       spreadsheet_bench --labels COUNT\n",
        stderr);
    return 2;
  }
  const std::size_t per_file = std::strtoul(argv[4], nullptr, 10);
  morwick::set_diagnostic_writer(morwick::standard_error_writer());

  // What a run has found: every listed number, per_file numbers to an XML file.
  const auto start = std::chrono::steady_clock::now();
  morwick::CadastralToFileMap map;
  std::ifstream numbers(argv[2]);
  std::size_t index = 0;
  for (std::string number; std::getline(numbers, number);) {
    map.set(number, "/data/xml/file_" + std::to_string(index++ / per_file) + ".xml");
  }
  const double map_seconds = seconds_since(start);
  const long map_rss_kib = usage_now().ru_maxrss;

  const auto load_start = std::chrono::steady_clock::now();
  morwick::ExcelProcessor processor(argv[1]);
  if (!processor.load_excel_file()) return 1;
  const double load_seconds = seconds_since(load_start);
  const std::size_t text_size = processor.table()->text_size();

  const auto update_start = std::chrono::steady_clock::now();
  if (!processor.update_excel_with_file_info(map, std::string(argv[3]))) return 1;
  const double update_seconds = seconds_since(update_start);

  std::printf("rows=%zu\nlisted_numbers=%zu\nmap_entries=%zu\n", processor.table()->row_count(),
              processor.get_cadastral_numbers().size(), map.size());
  std::printf("map_seconds=%.3f\nload_seconds=%.3f\nupdate_write_seconds=%.3f\n", map_seconds, load_seconds,
              update_seconds);
  std::printf("wall_seconds=%.3f\ncpu_seconds=%.3f\n", seconds_since(start), cpu_seconds());
  std::printf("table_text_bytes=%zu\nupdated_table_text_bytes=%zu\n", text_size, processor.table()->text_size());
  std::printf("map_peak_rss_kib=%ld\npeak_rss_kib=%ld\n", map_rss_kib, usage_now().ru_maxrss);
  return 0;
}
