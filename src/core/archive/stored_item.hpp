// Where a document (or its signature) is stored: a file in the folder, or a member inside
// an archive of the folder, possibly through archives nested in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/detached_signature.hpp"

namespace morwick {

// One member of an archive on the way to a stored item.
struct ArchiveStep {
  std::uint64_t index = 0;  // its index in the archive's directory
  std::string path;         // its path inside the archive: UTF-8, '/' between folders, never climbing out

  friend bool operator==(const ArchiveStep&, const ArchiveStep&) = default;
};

struct StoredItem {
  // The file in the folder (for a member: the outermost archive), as UTF-8 text: a path
  // object also holds each of its components, which for a large folder's list costs more
  // than the text.
  std::string file;
  std::vector<ArchiveStep> steps;  // nested archives, then the member itself; empty for a plain file

  bool in_archive() const { return !steps.empty(); }
  std::filesystem::path file_path() const;
  friend bool operator==(const StoredItem&, const StoredItem&) = default;
};

// A detached signature of a document, and how its name follows the document's name.
struct SignatureItem {
  StoredItem item;
  SignatureForm form;
};

// A document with the signatures found beside it.
struct StoredDocument {
  StoredItem item;
  std::vector<SignatureItem> signatures;
};

// The file's path followed by each step's path, joined with the platform's separator, as
// a file manager shows archive contents: "D:\in\Response-1.zip\report.zip\report.xml".
std::string display_path(const StoredItem& item);

// The last component of the item's path: the member's own file name inside an archive.
std::string stored_file_name(const StoredItem& item);

}  // namespace morwick
