// The documents a walked file gives, how their numbers are read, and how they are copied:
// a file is one document, an archive holds any number of them (read without unpacking).
#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive_reader.hpp"
#include "cadastral_number.hpp"
#include "failure_reason.hpp"
#include "run_copier.hpp"
#include "stored_item.hpp"
#include "xml_file_info.hpp"

namespace morwick {

// What one extracting thread keeps between documents.
struct ExtractionState {
  CadastralNumberSearch search;
  ArchiveReader archives;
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
WalkedDocuments list_walked_file(const std::filesystem::path& walked_file, ExtractionState& state);

// Reads the document's numbers as XMLFileInfo does for a file: a document whose file (or
// outermost archive) is gone is missing, any fault of reading is the failure's text.
ExtractionOutcome read_document_numbers(const XMLFileInfo& file, const StoredDocument& document,
                                        ExtractionState& state);

// What a copy of the stored item writes: a file as it is, a member as its exact inflated
// bytes with the modification time the archive records. Members of one archive read in a
// row share archives' reader. Throws when the item cannot be examined (the file gone: a
// std::filesystem::filesystem_error with no_such_file_or_directory).
CopySource stored_copy_source(const StoredItem& item, const std::shared_ptr<ArchiveReader>& archives);

// A stored item's copy source examined once, or why it cannot be copied.
struct PlannedItemCopy {
  std::optional<CopySource> source;
  std::exception_ptr failure;  // set when source is absent
};

// One document's copy, with the copies of its signatures.
struct PlannedDocumentCopy {
  StoredDocument document;
  PlannedItemCopy copy;
  std::vector<PlannedItemCopy> signatures;  // in the order of document.signatures
};

// The copies of documents (in order; one shown at the same display path examined once)
// into folder, signatures included, after checking that they fit there. destinations, when
// given, are the documents' copy paths (same order): the files there now are replaced, so
// their bytes come back. Throws NotEnoughSpaceError.
std::vector<PlannedDocumentCopy> plan_document_copies(const std::vector<StoredDocument>& documents,
                                                      const std::filesystem::path& folder, RunCopier& copier,
                                                      const std::vector<std::filesystem::path>& destinations = {});

// The longest copy name the document may have: one that leaves room for its signatures'
// copy names, which follow it.
std::size_t copy_name_limit(const StoredDocument& document);

// Copies the planned document to destination through the copier, then each signature
// beside it under the name that follows destination's. Throws when the document's copy
// fails (its saved failure when it could not be examined); a failed signature copy is a
// diagnostic line of its own and is returned with its reason.
std::vector<NamedFailure> copy_planned_document(const PlannedDocumentCopy& planned,
                                                const std::filesystem::path& destination, RunCopier& copier);

}  // namespace morwick
