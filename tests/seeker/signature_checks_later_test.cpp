// A run takes its documents' signature digests as it reads them and leaves the checks of the
// signers' keys for a thread of their own: made later, they are the checks made at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "seeker/document_reading.hpp"
#include "seeker/document_walk.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::TempDir;

const fs::path kSignatures = fs::path(MORWICK_TESTS_DIR) / "signatures" / "data";

std::string fixture(const char* name) { return testing::read_file(kSignatures / name); }

// Walks and reads a folder the same way for both modes, with the capture keeping diagnostics out
// of the test output. The flag goes to the walk as well as to the reading, so the two stay in
// step.
DocumentList read_with(const fs::path& folder, bool checks_later) {
  DiagnosticCapture quiet;
  DocumentWalk walk{folder, {}, true, 2, nullptr, true, checks_later};
  DocumentList documents = walk_documents(walk).documents;
  DocumentReading reading;
  reading.threads = 2;
  reading.signature_checks_later = checks_later;
  read_documents(documents, reading);
  return documents;
}

TEST(SignatureChecksLater, AreTheChecksMadeAtOnce) {
  TempDir dir;
  dir.write("in/a.xml", fixture("document.xml"));
  dir.write("in/a.xml.sig", fixture("document.gost2012_256.sig"));  // its own
  dir.write("in/b.xml", fixture("other.xml"));
  dir.write("in/b.xml.sig", fixture("document.gost2012_512.sig"));  // another document's
  dir.write("in/c.xml", fixture("document.xml"));                   // none

  // The reference for the comparison: the same folder, with its checks finished during reading.
  const DocumentList at_once = read_with(dir.path() / "in", false);
  DocumentList later = read_with(dir.path() / "in", true);
  // The .sig files are not documents of their own. The indexes below rely on the order a, b, c.
  ASSERT_EQ(later.size(), 3u);
  for (const Document& document : later) {
    ASSERT_TRUE(document.reading) << document.place;
    // Even a.xml and b.xml show no results yet; what is left to do is held in signatures_to_check.
    EXPECT_TRUE(document.reading->signatures.empty()) << document.place;
  }
  EXPECT_TRUE(later[0].reading->signatures_to_check);
  EXPECT_FALSE(later[2].reading->signatures_to_check);  // no signature, nothing to check

  // Fills in signatures in place and clears the pending work, which is why later is not const.
  complete_signature_checks(later);
  for (std::size_t d = 0; d < later.size(); ++d) {
    EXPECT_FALSE(later[d].reading->signatures_to_check) << later[d].place;
    const std::vector<SignatureCheck>& checks = later[d].reading->signatures;
    const std::vector<SignatureCheck>& expected = at_once[d].reading->signatures;
    // Stops before the loop indexes expected with positions taken from checks.
    ASSERT_EQ(checks.size(), expected.size()) << later[d].place;
    for (std::size_t s = 0; s < checks.size(); ++s) {
      EXPECT_EQ(checks[s].verdict, expected[s].verdict) << later[d].place;
      EXPECT_EQ(checks[s].signer, expected[s].signer) << later[d].place;
      EXPECT_EQ(checks[s].signed_on, expected[s].signed_on) << later[d].place;
    }
  }
  // Fixed verdicts, since two equally wrong results would pass the comparison: a.xml has its own
  // signature, b.xml one made for document.xml.
  EXPECT_EQ(later[0].reading->signatures.at(0).verdict, SignatureVerdict::valid);
  EXPECT_EQ(later[1].reading->signatures.at(0).verdict, SignatureVerdict::not_matching);
}

}  // namespace
}  // namespace morwick
