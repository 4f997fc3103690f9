// The plain-text report of a run: "processing_report.txt" in the results folder, UTF-8
// without a byte-order mark, every line ended by the platform's line break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/run_summary.hpp"
#include "seeker/seeker_statistics.hpp"
#include "text/number_set.hpp"

namespace morwick {

inline constexpr std::string_view kReportFileName = "processing_report.txt";

#ifdef _WIN32
inline constexpr std::string_view kPlatformLineBreak = "\r\n";
#else
inline constexpr std::string_view kPlatformLineBreak = "\n";
#endif

// Every number found, once each, in code-point order (as a NumberSet holds them); views of
// texts the caller keeps.
using NumbersInOrder = std::vector<std::string_view>;

// Every copy made in "all_xml_files": its number and its path (or its name alone), in the
// order made; views of texts the caller keeps (the run's plan of its copies).
using CopyList = std::vector<std::pair<std::string_view, std::string_view>>;

// The whole text of the report. Numbers in code-point order, copies in the order made;
// the spreadsheet section only when excel_updated and a non-empty path was given; the line
// of files not written only when failed_files is not 0. Then, each only when it has
// something to tell: what the list gave, its numbers found in no document, the inputs
// skipped and the files not written, each named with its reason. A cancelled run's report
// says so under its title; its counts and lists are those of what was done.
std::string compose_report(const SeekerStatistics& stats, const NumbersInOrder& unique_numbers,
                           const CopyList& moved_files, bool excel_updated,
                           const std::optional<std::string>& excel_file_path, std::size_t matching_files_count,
                           std::size_t failed_files = 0, std::string_view line_break = kPlatformLineBreak,
                           const RunFindings& findings = {}, bool cancelled = false);

// Writes the report into output_directory under a temporary name and renames it over
// any earlier report, so that a failed or interrupted write keeps the earlier one whole.
// Throws std::filesystem::filesystem_error when it cannot be written.
void create_report(const std::string& output_directory, const SeekerStatistics& stats,
                   const NumbersInOrder& unique_numbers, const CopyList& moved_files, bool excel_updated = false,
                   const std::optional<std::string>& excel_file_path = std::nullopt,
                   std::size_t matching_files_count = 0, std::size_t failed_files = 0,
                   std::string_view line_break = kPlatformLineBreak, const RunFindings& findings = {},
                   bool cancelled = false);

// The fingerprint (ContentFingerprint) of the report create_report would write, made without
// holding its text: the report of a re-run with nothing changed is left as it is.
std::uint64_t report_fingerprint(const SeekerStatistics& stats, const NumbersInOrder& unique_numbers,
                                 const CopyList& moved_files, bool excel_updated,
                                 const std::optional<std::string>& excel_file_path, std::size_t matching_files_count,
                                 std::size_t failed_files, std::string_view line_break, const RunFindings& findings,
                                 bool cancelled);

// The line of a cancelled run's report.
inline constexpr std::string_view kCancelledLine = "Обработка прервана пользователем";

}  // namespace morwick
