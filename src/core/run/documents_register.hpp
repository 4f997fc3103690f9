// The register of a run's documents (documents_register.xlsx): a row for each number of each
// document, in the order they were read, with what the document says of itself (kind, date,
// registry number), whether it is the number's newest, its copy in all_xml_files and what
// checking its signatures gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "copies/copy_record.hpp"
#include "documents/document.hpp"

namespace morwick {

inline constexpr std::string_view kDocumentsRegisterName = "documents_register.xlsx";

// A copy in all_xml_files: the document and number it was made for, and what was written
// (null when it could not be made).
struct RegisteredCopy {
  DocumentIndex document;
  std::string_view number;
  const RecordedCopy* copy;
};

// The register's rows, made once: written, or told apart from what an earlier run wrote.
class DocumentsRegister {
 public:
  // copies: those of all_xml_files in the order planned (document by document, each one's
  // numbers in order); empty when none were planned. The documents and the copies' entries
  // must outlive the register; the list of copies need not.
  DocumentsRegister(const DocumentList& documents, const std::vector<RegisteredCopy>& copies);

  // Tells registers of other rows apart (see ContentFingerprint).
  std::uint64_t fingerprint() const;
  // Writes the register to target atomically. Throws what the workbook's writer throws.
  void write(const std::filesystem::path& target) const;

  // One row: a number of a document, and its copy when one was made.
  struct Line {
    DocumentIndex document;
    const std::string* number;
    const RecordedCopy* copy;
    bool newest = false;
  };

 private:
  const DocumentList& documents_;
  std::vector<Line> lines_;
};

// The number of documents of each kind (empty for a kind not known), among those read, in the
// order the kinds were first met.
std::vector<std::pair<std::string_view, std::size_t>> documents_by_kind(const DocumentList& documents);

}  // namespace morwick
