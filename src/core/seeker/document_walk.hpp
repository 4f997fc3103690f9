// The first stage of a run: the walk of the XML folder into the run's list of documents.
#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "documents/document.hpp"
#include "platform/failure_reason.hpp"

namespace morwick {

struct DocumentWalk {
  std::filesystem::path base_directory;
  // Folders passed over with all they hold (the run's results folder), compared by identity.
  std::vector<std::filesystem::path> left_out;
  bool read_archives = true;                       // the documents inside *.zip files count too
  unsigned threads = 0;                            // archives are listed on this many threads; 0: all hardware threads
  const std::atomic<bool>* cancel_flag = nullptr;  // once set, the walk stops before its next file
  bool check_signatures = true;                    // small archives' documents have their signatures checked
  bool signature_checks_later = false;             // their checks left for later (see DocumentReading)
};

struct WalkedDocumentList {
  DocumentList documents;             // in walk order; small archives' documents read already
  std::vector<NamedFailure> skipped;  // folders, archives and members not read, in walk order
};

// Walks base_directory (pre-order, each folder's entries in byte order of their names, its own
// files before its sub-folders, links to folders not followed) for *.xml files and, when asked,
// the documents inside *.zip files, each where the walk meets its archive, in archive order.
// A base_directory that names nothing gives no document and the line "Директория {path} не
// существует". The fault lines of the walk and of archives are written as diagnostics, in walk order.
WalkedDocumentList walk_documents(const DocumentWalk& walk);

}  // namespace morwick
