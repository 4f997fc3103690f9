// The values a run starts with, fixed before its worker begins, and how the run tests the
// paths it was given.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace morwick {

// The values fixed when a run starts; the worker only reads them.
struct RunSettings {
  std::string xml_directory;                                       // the XML directory's text
  std::string excel_file_path;                                     // the spreadsheet's text; may be empty
  std::filesystem::path output_directory;                          // the "results" folder
  std::filesystem::path all_files_dir;                             // "all_xml_files" in it
  std::filesystem::path matching_files_dir;                        // "matching_cadastral_files" in it
  bool read_archives = true;                                       // documents inside *.zip files count too
  std::shared_ptr<const std::atomic<bool>> cancel_flag = nullptr;  // the request's; may be null
  bool process_ends_after_run = false;                             // see RunRequest
};

// Whether something (a file or a directory) exists at the path; a path whose existence
// cannot be tested counts, for the run, as naming nothing.
bool names_something(std::string_view path_text);

}  // namespace morwick
