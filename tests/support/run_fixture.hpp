// A small XML tree and a results folder for whole runs, shared by the worker and CLI tests.
//
//   in/b.xml               21:04:0501002:4
//   in/sub/a.xml           21:04:0501002:4, 21:04:0501002:37
//   in/sub/empty.xml       no number
//   in/sub/deeper/a.xml    21:04:0501002:4, 2:1:123456:1
//
// A directory's own files come before its sub-directories, so the record order, and with
// it the first file of each number and the order of the copies, is fixed: 21:04:0501002:4
// is first found in b.xml and copied three times, twice from files named a.xml.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/report_writer.hpp"
#include "support/registry_documents.hpp"
#include "support/temp_dir.hpp"

namespace morwick::testing {

inline constexpr const char* kNumber4 = "21:04:0501002:4";
inline constexpr const char* kNumber37 = "21:04:0501002:37";
inline constexpr const char* kNumberShort = "2:1:123456:1";

inline void write_input_tree(const TempDir& dir) {
  dir.write("in/b.xml", extract_holding({kNumber4}));
  dir.write("in/sub/a.xml", extract_holding({kNumber4, kNumber37}));
  dir.write("in/sub/empty.xml", "<root><note>без номеров</note></root>\n");
  dir.write("in/sub/deeper/a.xml", extract_holding({kNumber4, kNumberShort}));
}

// The names in a folder, sorted; empty when the folder is missing.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::u8string name = it->path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The copies that a whole run over the tree makes in "all_xml_files".
inline const std::vector<std::string>& all_copy_names() {
  static const std::vector<std::string> names = {"21_04_0501002_37_a.xml", "21_04_0501002_4_a (2).xml",
                                                 "21_04_0501002_4_a.xml", "21_04_0501002_4_b.xml",
                                                 "2_1_123456_1_a.xml"};
  return names;
}

// An expected report of tests/run/data, its line breaks made the platform's.
inline std::string expected_run_report(const char* name) {
  const std::string stored = read_file(std::filesystem::path(MORWICK_TESTS_DIR) / "run/data" / name);
  std::string text;
  for (char c : stored) {
    if (c == '\n') {
      text += kPlatformLineBreak;
    } else {
      text += c;
    }
  }
  return text;
}

// The report a run wrote into results, its line breaks made "\n" (CRLF on Windows), for
// checks that look for lines in it.
inline std::string written_report(const std::filesystem::path& results) {
  std::string text = read_file(results / "processing_report.txt");
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace morwick::testing
