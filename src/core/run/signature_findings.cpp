/*
 * Pairs each check result with the stored signature at the same index, in one pass over the
 * documents that skips those without a reading.
 */
#include "run/signature_findings.hpp"

#include "signatures/signature_check.hpp"

namespace morwick {

SignatureFindings signature_findings(const DocumentList& documents) {
  SignatureFindings findings;
  for (const Document& document : documents) {
    if (!document.reading) continue;
    const std::vector<SignatureCheck>& checks = document.reading->signatures;
    SignatureFinding finding{document.display_path, {}};
    // Stopping at the shorter list keeps the index valid in both; a check with no stored signature
    // beside it is not counted.
    for (std::size_t i = 0; i < checks.size() && i < document.stored.signatures.size(); ++i) {
      if (checks[i].verdict == SignatureVerdict::valid) {
        ++findings.valid;
        continue;
      }
      ++findings.not_valid;
      finding.signatures.push_back(
          {display_path(document.stored.signatures[i].item), std::string(signature_verdict_text(&checks[i]))});
    }
    if (!finding.signatures.empty()) findings.documents.push_back(std::move(finding));
  }
  return findings;
}

}  // namespace morwick
