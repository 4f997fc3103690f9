// What one reading of a document gave: its numbers and facts, or why they could not be had.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "signatures/signature_check.hpp"
#include "text/number_set.hpp"
#include "xml/scanned_document.hpp"

namespace morwick {

// Lets several threads read documents while the outcomes are stored, and their diagnostics
// written, in list order.
struct ExtractionOutcome {
  enum class Status { extracted, file_missing, failed };
  Status status = Status::file_missing;
  NumberSet numbers;    // when extracted
  std::string error;    // when failed: the parser's or the system's description
  std::string reason;   // when failed: what the user reads of it (a system reason in Russian)
  DocumentFacts facts;  // when extracted: its kind, date and registry number
  // When extracted: the check of each signature beside it, in the order of its
  // StoredDocument's; empty when it has none or they were not checked.
  std::vector<SignatureCheck> signatures;
  // When extracted and its signatures' checks were left for later (their digests taken): gives
  // them; complete_signature_checks (seeker) moves them into signatures.
  std::function<std::vector<SignatureCheck>()> signatures_to_check = {};
};

// The outcome of one reading: extracted with what read gives, or failed with the text of
// what it threw (opening the bytes, the parser, the system).
ExtractionOutcome outcome_of(const std::function<ScannedDocument()>& read);

}  // namespace morwick
