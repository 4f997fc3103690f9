// A document's numbers read while its signatures are checked over the very bytes read for
// them: the document is read once for both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/stored_item.hpp"
#include "documents/extraction_outcome.hpp"
#include "xml/byte_source.hpp"
#include "xml/scanned_document.hpp"

namespace morwick {

struct ExtractionState;
class DocumentSignatures;

// Whether a run checks signatures: yes, unless the environment variable MORWICK_SIGNATURES is
// "unchecked" (read once; for measuring what the check costs).
bool signatures_checked_from_environment();

// The bytes of each signature file beside a document, in order: up to one byte more than
// kMaxSignatureBytes; empty for one that cannot be read (it is then unreadable).
std::vector<std::string> read_signature_files(const std::vector<SignatureItem>& signatures);

// The bytes of a signature inside an archive, given by read(max_bytes), which may stop past
// max_bytes or throw for a member over it: empty for one that cannot be read.
std::string read_signature_member(const std::function<std::string(std::uint64_t max_bytes)>& read);

// The first bytes of source, up to one more than max_bytes (or a piece more, never more than
// that). Throws like source.read().
std::string read_up_to(ByteSource& source, std::uint64_t max_bytes);

class SignedDocumentScan {
 public:
  // signature_bytes: those of each signature beside the document, in order (none: a plain scan).
  SignedDocumentScan(std::vector<std::string> signature_bytes, ExtractionState& state);

  // Reads the document's numbers from bytes and every byte of it into the signatures'
  // digests. Throws what the scan throws.
  ScannedDocument operator()(ByteSource& bytes);

  // The outcome of a reading through this scan, with the signatures' checks when extracted.
  ExtractionOutcome with_checks(ExtractionOutcome outcome);

 private:
  std::vector<std::string> signature_bytes_;
  ExtractionState& state_;
  std::vector<SignatureCheck> checks_;
  std::shared_ptr<DocumentSignatures> checks_later_;  // when the state leaves the checks for later
};

}  // namespace morwick
