// The documents a walked file gives and how their numbers are read: a file is one document,
// an archive holds any number of them (read without unpacking).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_reader.hpp"
#include "archive/stored_item.hpp"
#include "models/xml_file_info.hpp"
#include "platform/failure_reason.hpp"
#include "seeker/signed_document_scan.hpp"
#include "seeker/xml_file_walker.hpp"
#include "text/cadastral_number.hpp"

namespace morwick {

// What one extracting thread keeps between documents.
struct ExtractionState {
  // check: whether documents' signatures are checked as they are read (and the environment
  // does not say otherwise: signatures_checked_from_environment).
  // later: the checks are left for later, once the digests are taken (see ExtractionOutcome).
  explicit ExtractionState(unsigned threads_for_one_document = 1, bool check = true, bool later = false)
      : threads(threads_for_one_document),
        check_signatures(check && signatures_checked_from_environment()),
        checks_later(later) {}

  CadastralNumberSearch search;
  ArchiveReader archives;
  unsigned threads;  // the threads one large document may be read on
  bool check_signatures;
  bool checks_later;
};

struct WalkedDocuments {
  std::vector<StoredDocument> documents;
  // The outcome of each document read while its archive was listed (those of small
  // archives: a delivery is inflated once); the others are read later.
  std::vector<std::optional<ExtractionOutcome>> outcomes;
  std::vector<std::string> fault_lines;  // diagnostic lines of a faulty archive, in order
  std::vector<NamedFailure> skipped;     // what of the archive was left unread, and why
};

// A file named *.zip (any letter case) is listed as an archive; any other walked file is
// one document, with the signatures found beside it.
WalkedDocuments list_walked_file(const WalkedFile& walked_file, ExtractionState& state);

// Reads the document's numbers as XMLFileInfo does for a file: a document whose file (or
// outermost archive) is gone is missing, any fault of reading is the failure's text.
ExtractionOutcome read_document_numbers(const StoredDocument& document, ExtractionState& state);

}  // namespace morwick
