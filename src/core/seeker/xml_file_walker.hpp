// Lists the XML files under a directory: pre-order, each directory's own matching
// entries first, then its sub-directories, both sorted by name.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/failure_reason.hpp"
#include "seeker/signature_neighbours.hpp"

namespace morwick {

// The name ends in ".xml" in any mix of letter case (".xml" itself and hidden names too).
bool has_xml_file_name(std::string_view utf8_name);

// The name ends in ".zip" in any mix of letter case.
bool has_zip_file_name(std::string_view utf8_name);

struct WalkedFile {
  std::filesystem::path path;
  // What its folder's listing tells of the signatures beside it; shared by the folder's
  // files, and null when the listing broke off.
  std::shared_ptr<const SignatureNeighbours> neighbours;

  friend bool operator==(const WalkedFile& a, const WalkedFile& b) { return a.path == b.path; }
};

// Regular files (after following links) whose names pass has_xml_file_name (or, with
// archives, has_zip_file_name), under base's own path joined with the entry names. The
// entries of each directory are taken in byte-wise order of their UTF-8 names, the same on
// every platform and file system (so "B.xml" comes before "a.xml", and "a.xml" before
// "Б.xml"), archives among them.
//
// Links to directories are not entered; base itself may be one. A directory that is one
// of left_out (compared by file identity, not by name: the results folder of a run) is
// passed over with everything under it. So are the copy folders of an earlier run's results
// folder below base (a directory holding the marker file every run leaves there), each named
// by a diagnostic line and in unreadable: they hold copies. A base that is not a directory contributes
// nothing. A directory that cannot be read (no permission, a path longer than the platform
// allows, gone meanwhile) gives the line "Ошибка при чтении директории {path}: {error}",
// an entry whose kind cannot be told gives "Ошибка при обработке файла {path}: {error}",
// and the walk goes on with the rest; each of these is also added to unreadable, when given,
// with its reason in the user's words.
std::vector<WalkedFile> walk_xml_files(const std::filesystem::path& base,
                                       const std::vector<std::filesystem::path>& left_out = {},
                                       bool with_archives = false, std::vector<NamedFailure>* unreadable = nullptr);

}  // namespace morwick
