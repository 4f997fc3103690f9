/*
 * Checks the verdicts, signer names and signing dates that DocumentSignatures gives for fixture
 * signatures. A test builds the object from signature bytes, feeds it the document with add(), in
 * one piece or several, and reads the checks from finish(), one per signature in the order given.
 * Damaged inputs are made in memory from the good fixtures, so each differs from a working
 * signature or document in a known way. The last tests cover how the checks are reduced to one by
 * worst_signature_check() and how a verdict is worded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "signatures/document_signatures.hpp"
#include "signatures/signature_check.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace morwick {
namespace {

std::string fixture(const std::string& name) {
  return testing::read_file(std::filesystem::path(MORWICK_TEST_DATA_DIR) / name);
}

// Takes one signature through the whole sequence: construct, add the document in a single piece,
// finish. With one signature given, its check is element 0, and at() throws rather than reading
// past the end if none came back.
SignatureCheck check_over(const std::string& signature, const std::string& document) {
  DocumentSignatures signatures({signature});
  signatures.add(document.data(), document.size());
  return signatures.finish().at(0);
}

// Flips the lowest bit, so the length stays the same and an ASCII digit stays a digit: '3' (0x33)
// becomes '2' (0x32), and '8' and '9' swap. An offset outside the string throws from at().
std::string with_byte_changed(std::string bytes, std::size_t at) {
  bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x01);
  return bytes;
}

// The signature with the last algorithm identifier of oid_der (the signer's digest algorithm,
// after the certificates) replaced by an unknown one of the same length.
std::string with_oid_replaced(std::string bytes, const std::string& oid_der) {
  // Searching from the end passes over earlier occurrences of the same identifier. The needle
  // includes the NULL parameter, so the identifier without one after it is not matched.
  const std::size_t at = bytes.rfind(oid_der);
  EXPECT_NE(at, std::string::npos);
  // Skips the tag and length bytes (06 08) and overwrites the 8 content bytes, so the enclosing
  // DER lengths still hold. Each 0x7f has its high bit clear and is thus a complete identifier
  // component. EXPECT_NE does not stop the function, hence the condition: npos + 2 would wrap to 1
  // and overwrite the start of the signature.
  if (at != std::string::npos) bytes.replace(at + 2, 8, std::string(8, '\x7f'));
  return bytes;
}

// 1.2.643.7.1.1.2.2, GOST R 34.11-2012 with 256 bits, as DER, with the NULL parameter of an
// algorithm identifier after it.
const std::string kStreebog256Algorithm("\x06\x08\x2a\x85\x03\x07\x01\x01\x02\x02\x05\x00", 12);

// The signature with its messageDigest attribute (1.2.840.113549.1.9.4) made another one
// (1.2.840.113549.1.9.7): the signed attributes no longer say which document they are of.
std::string without_message_digest(std::string bytes) {
  const std::string oid("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x09\x04", 11);
  const std::size_t at = bytes.find(oid);
  EXPECT_NE(at, std::string::npos);
  // Changes the eleventh byte of the match, the last identifier component, from 4 to 7; no length
  // changes, so the DER stays well-formed. Without the condition, npos + 10 would wrap to 9 and
  // alter an unrelated byte.
  if (at != std::string::npos) bytes[at + oid.size() - 1] = '\x07';
  return bytes;
}

// One signature laid over one document and the verdict expected of the pair. Both are held by
// value, since many are altered copies that exist nowhere else.
struct VerdictCase {
  const char* name;
  std::string signature;
  std::string document;
  SignatureVerdict verdict;
};

class SignatureVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(SignatureVerdictTest, GivesItsVerdict) {
  EXPECT_EQ(check_over(GetParam().signature, GetParam().document).verdict, GetParam().verdict);
}

// Googletest calls this when it expands the parameterised suite, before the tests run, so the
// fixture files must be readable by then.
std::vector<VerdictCase> verdict_cases() {
  const std::string document = fixture("document.xml");
  const std::string signature = fixture("document.gost2012_256.sig");
  using enum SignatureVerdict;
  // The expected verdicts draw one line: a signature that parses but does not fit the document is
  // not_matching, one whose structure cannot be used is unreadable. For OuterLengthChanged, a DER
  // signature of 256 to 65535 bytes starts 30 82 and two length bytes, so offset 3 is the low
  // length byte and the flip moves the declared end by one.
  return {
      {"Gost2001", fixture("document.gost2001.sig"), document, valid},
      {"Gost2012With256Bits", signature, document, valid},
      {"Gost2012With512Bits", fixture("document.gost2012_512.sig"), document, valid},
      {"WithoutSignedAttributes", fixture("document.gost2012_256_noattr.sig"), document, valid},
      {"TwoSigners", fixture("document.two_signers.sig"), document, valid},
      {"Gost2001OverADigitChanged", fixture("document.gost2001.sig"), with_byte_changed(document, 250), not_matching},
      {"Gost2012OverADigitChanged", signature, with_byte_changed(document, 250), not_matching},
      {"Gost2012With512BitsOverADigitChanged", fixture("document.gost2012_512.sig"), with_byte_changed(document, 250),
       not_matching},
      {"WithoutSignedAttributesOverADigitChanged", fixture("document.gost2012_256_noattr.sig"),
       with_byte_changed(document, 250), not_matching},
      {"TwoSignersOverAnotherDocument", fixture("document.two_signers.sig"), fixture("other.xml"), not_matching},
      {"AnotherDocumentsSignature", fixture("other.gost2012_256.sig"), document, not_matching},
      {"OverAnEmptyDocument", signature, "", not_matching},
      {"OverTheDocumentWithAByteMore", signature, document + "\n", not_matching},
      // The last bytes are the signature value: still well-formed, but not the signer's.
      {"SignatureValueChanged", with_byte_changed(signature, signature.size() - 3), document, not_matching},
      {"Empty", "", document, unreadable},
      {"NotASignature", document, document, unreadable},
      {"CutShort", signature.substr(0, signature.size() / 2), document, unreadable},
      {"LastByteMissing", signature.substr(0, signature.size() - 1), document, unreadable},
      {"TrailingBytes", signature + "x", document, unreadable},
      {"OuterLengthChanged", with_byte_changed(signature, 3), document, unreadable},
      {"DigestAlgorithmUnknown", with_oid_replaced(signature, kStreebog256Algorithm), document, unreadable},
      {"MessageDigestAttributeMissing", without_message_digest(signature), document, unreadable},
      {"LargerThanAnyRealOne", signature + std::string(kMaxSignatureBytes, '\0'), document, unreadable},
  };
}

INSTANTIATE_TEST_SUITE_P(Signatures, SignatureVerdictTest, ::testing::ValuesIn(verdict_cases()),
                         testing::name_of_case<VerdictCase>);

TEST(SignatureCheckTest, NamesTheSignersOrganisationAndTheSigningDate) {
  const std::string document = fixture("document.xml");
  const SignatureCheck check = check_over(fixture("document.gost2001.sig"), document);
  EXPECT_EQ(check.signer, "Филиал ФГБУ «ФКП Росреестра»");
  // Stops the test here when there is no date, because the next check dereferences the optional.
  ASSERT_TRUE(check.signed_on.has_value());
  // Only a lower bound is asked, so a fixture signed in a later year passes too.
  EXPECT_GE(check.signed_on->year, 2026);
  // A signature that does not match still says who made it.
  EXPECT_EQ(check_over(fixture("other.gost2012_256.sig"), document).signer, "Управление Росреестра");
}

TEST(SignatureCheckTest, NamesTheCommonNameWithoutAnOrganisation) {
  EXPECT_EQ(check_over(fixture("document.gost2012_512.sig"), fixture("document.xml")).signer,
            "Тестовый подписант gost2012_512");
}

// The signing time is itself a signed attribute, so a signature without such attributes has none
// to report. It is still valid, as it then covers the document's content directly.
TEST(SignatureCheckTest, WithoutSignedAttributesHasNoSigningDate) {
  const SignatureCheck check = check_over(fixture("document.gost2012_256_noattr.sig"), fixture("document.xml"));
  EXPECT_EQ(check.verdict, SignatureVerdict::valid);
  EXPECT_FALSE(check.signed_on.has_value());
}

// The empty signature keeps its place in the results, so checks[i] belongs to the i-th signature
// given, and its being unreadable does not disturb the others.
TEST(SignatureCheckTest, EachSignatureOfADocumentIsCheckedInOrder) {
  const std::string document = fixture("document.xml");
  DocumentSignatures signatures(
      {fixture("other.gost2012_256.sig"), fixture("document.gost2001.sig"), "", fixture("document.gost2012_512.sig")});
  EXPECT_TRUE(signatures.needs_document());
  // Two pieces, 100 bytes and the rest, must give the same digests as one piece would.
  signatures.add(document.data(), 100);
  signatures.add(document.data() + 100, document.size() - 100);
  const std::vector<SignatureCheck> checks = signatures.finish();
  ASSERT_EQ(checks.size(), 4u);
  using enum SignatureVerdict;
  EXPECT_EQ(checks[0].verdict, not_matching);
  EXPECT_EQ(checks[1].verdict, valid);
  EXPECT_EQ(checks[2].verdict, unreadable);
  EXPECT_EQ(checks[3].verdict, valid);
  // Compares addresses: the result points into the caller's vector, which must outlive it. Index 0
  // being chosen over the unreadable index 2 shows that not_matching ranks as worse than
  // unreadable.
  EXPECT_EQ(worst_signature_check(checks), &checks[0]);
}

// Had the seven bytes stayed in the digest, the verdict would be not_matching. The signatures
// themselves survive restart() and need not be given again.
TEST(SignatureCheckTest, RestartForgetsWhatWasAdded) {
  const std::string document = fixture("document.xml");
  DocumentSignatures signatures({fixture("document.gost2012_256.sig")});
  signatures.add("garbage", 7);
  signatures.restart();
  signatures.add(document.data(), document.size());
  EXPECT_EQ(signatures.finish().at(0).verdict, SignatureVerdict::valid);
}

// With nothing readable, no digest is wanted and the caller can skip reading the document; one
// readable signature among several is enough to need it.
TEST(SignatureCheckTest, UnreadableSignaturesNeedNoDocument) {
  EXPECT_FALSE(DocumentSignatures({"", "not a signature"}).needs_document());
}

TEST(SignatureCheckTest, TheWorstIsTheFirstOfTheWorst) {
  using enum SignatureVerdict;
  // The second and third tie as the worst, and the earlier one, "b", must win.
  const std::vector<SignatureCheck> checks = {{valid, "a", {}}, {unreadable, "b", {}}, {unreadable, "c", {}}};
  EXPECT_EQ(worst_signature_check(checks)->signer, "b");
  EXPECT_EQ(worst_signature_check({}), nullptr);
}

TEST(SignatureCheckTest, TextsOfTheRegister) {
  using enum SignatureVerdict;
  const SignatureCheck valid_check{valid, {}, {}};
  const SignatureCheck not_matching_check{not_matching, {}, {}};
  const SignatureCheck unreadable_check{unreadable, {}, {}};
  EXPECT_EQ(signature_verdict_text(&valid_check), "действительна");
  EXPECT_EQ(signature_verdict_text(&not_matching_check), "не соответствует документу");
  EXPECT_EQ(signature_verdict_text(&unreadable_check), "не читается");
  // A null check stands for a document without signatures, which is what worst_signature_check()
  // returns for an empty list, so its result can be passed on directly.
  EXPECT_EQ(signature_verdict_text(nullptr), "нет");
}

}  // namespace
}  // namespace morwick
