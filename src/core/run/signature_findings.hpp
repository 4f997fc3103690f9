// What checking the signatures of a run's documents gave, for the message and the report.
#pragma once

#include "documents/document.hpp"
#include "run/run_summary.hpp"

namespace morwick {

// Counts the signatures checked of the documents read, and names each document with one that
// is not valid, with those signatures.
SignatureFindings signature_findings(const DocumentList& documents);

}  // namespace morwick
