// What a finished run hands to the results message and the report: the counts that the
// message shows, and what the run could not read, could not write or did not find.
// New outcomes of a run are added here, not to every sink.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "number_list/passed_over_cell.hpp"
#include "platform/failure_reason.hpp"
#include "seeker/seeker_statistics.hpp"

namespace morwick {

// What the spreadsheet list gave.
struct ListFindings {
  std::string file_name;               // the list's own file name
  std::optional<std::string> column;   // the label of the column the numbers came from
  std::size_t numbers = 0;             // distinct well-formed numbers listed
  std::vector<std::string> not_found;  // listed numbers found in no document, in code-point order
  // Why the list gave no number (not a workbook, no column of numbers, ...); absent when it gave some.
  std::optional<std::string> problem;
  std::vector<PassedOverCell> passed_over = {};  // cells of the column that hold no number
  std::vector<std::string> unreadable_cells = {};  // cells whose value could not be read ("строка 5, колонка D")

  friend bool operator==(const ListFindings&, const ListFindings&) = default;
};

// The updated workbook that could not be written.
using WorkbookFailure = WriteFailure;

// A document with a signature beside it that did not prove it: each such signature (its
// display path) with what checking it gave («не соответствует документу», «не читается»).
struct SignatureFinding {
  std::string document;  // its display path
  std::vector<NamedFailure> signatures;

  friend bool operator==(const SignatureFinding&, const SignatureFinding&) = default;
};

// What checking the signatures of the documents read gave.
struct SignatureFindings {
  std::size_t valid = 0;                    // signatures valid
  std::size_t not_valid = 0;                // signatures that are not
  std::vector<SignatureFinding> documents;  // the documents of those that are not, in list order

  friend bool operator==(const SignatureFindings&, const SignatureFindings&) = default;
};

struct RunFindings {
  std::vector<NamedFailure> skipped_inputs;  // folders, files, archives and members not read
  std::vector<NamedFailure> failed_writes;   // copies, signatures' copies, the workbook, the report
  std::optional<ListFindings> list;          // when a list was given
  std::optional<WorkbookFailure> workbook_failure;
  std::optional<std::string> report_failure;  // why processing_report.txt was not written
  // Copies named with "_" for characters that Windows cannot hold: the copy's path, and the
  // source's own name in place of a reason.
  std::vector<NamedFailure> renamed_copies{};
  // Files in the copy folders that this run did not write ("all_xml_files/{name}"), with what
  // the record of earlier runs tells of each (empty when it does not know it).
  std::vector<NamedFailure> earlier_copies = {};
  // Why the copies' names were chosen afresh: the copy folders held files, but no record of
  // earlier runs, or a damaged one.
  std::optional<std::string> copy_record_problem = std::nullopt;
  // The documents read, counted by kind (empty for a kind not known), in the order first met.
  std::vector<std::pair<std::string_view, std::size_t>> documents_by_kind = {};
  bool register_written = false;  // documents_register.xlsx was written
  SignatureFindings signatures = {};

  friend bool operator==(const RunFindings&, const RunFindings&) = default;
};

struct RunSummary {
  SeekerStatistics stats;
  std::size_t unique_count = 0;          // distinct numbers found
  std::size_t total_moved = 0;           // copies made in "all_xml_files"
  bool excel_updated = false;            // the updated workbook was written
  std::size_t matching_files_count = 0;  // copies made in "matching_cadastral_files"
  std::size_t failed_files = 0;          // files that could not be written (findings.failed_writes)
  RunFindings findings{};
  bool cancelled = false;              // the person stopped the run: the counts are of what was done
  std::string results_directory = {};  // the results folder's full path, UTF-8

  friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

}  // namespace morwick
