// One document of a run. The walk makes the run's list of documents; each later stage refers
// to a document by its index in that list and reads or fills in what it knows of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/stored_item.hpp"
#include "documents/extraction_outcome.hpp"
#include "text/number_set.hpp"

namespace morwick {

// A document's place in the run's list of documents.
using DocumentIndex = std::size_t;

struct Document {
  // Where it is stored (a file, or an archive and its member) and the signatures beside it.
  StoredDocument stored;
  // As people see it and as records name it: the file's path, or the archive's path followed
  // by the members' ("D:\in\Response-1.zip\report.zip\report.xml"), in the platform's text form.
  std::string display_path;
  // Its place under the XML folder: the display path without the folder's own ("sub\a.xml",
  // "Response-1.zip\report.zip\report.xml"); what names it from one run to the next.
  std::string place;
  // What reading it gave; absent until it was read (a small archive's documents are read
  // while it is listed, the others by the reading stage).
  std::optional<ExtractionOutcome> reading;

  explicit Document(StoredDocument stored_document);

  // Its numbers in code-point order; none until it was read, or when reading failed.
  const NumberSet& numbers() const {
    static const NumberSet kNone;
    return reading && reading->status == ExtractionOutcome::Status::extracted ? reading->numbers : kNone;
  }
  // What it says of itself (kind, date, registry number); null until it was read, or when
  // reading failed.
  const DocumentFacts* facts() const {
    return reading && reading->status == ExtractionOutcome::Status::extracted ? &reading->facts : nullptr;
  }
};

using DocumentList = std::vector<Document>;

}  // namespace morwick
