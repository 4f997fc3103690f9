#include "seeker/signed_document_scan.hpp"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/utf8_path.hpp"
#include "seeker/stored_documents.hpp"
#include "signatures/digesting_source.hpp"
#include "signatures/document_signatures.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace morwick {

bool signatures_checked_from_environment() {
  static const bool checked = [] {
    const char* value = std::getenv("MORWICK_SIGNATURES");
    return value == nullptr || std::string_view(value) != "unchecked";
  }();
  return checked;
}

namespace {

// Signatures are read in pieces of this size: a real one is a few kilobytes, and a file of any
// size costs no more than one piece past kMaxSignatureBytes.
constexpr std::size_t kSignaturePieceBytes = 16 * 1024;

// Up to one byte more than max_bytes from read_piece(buffer, size), which returns 0 at the end.
template <typename ReadPiece>
std::string read_at_most(std::uint64_t max_bytes, ReadPiece read_piece) {
  std::string bytes;
  char piece[kSignaturePieceBytes];
  while (bytes.size() <= max_bytes) {
    const std::size_t count = read_piece(piece, sizeof piece);
    if (count == 0) break;
    bytes.append(piece, count);
  }
  return bytes;
}

}  // namespace

std::vector<std::string> read_signature_files(const std::vector<SignatureItem>& signatures) {
  std::vector<std::string> all_bytes;
  for (const SignatureItem& signature : signatures) {
    std::ifstream in(system_path(signature.item.file_path()), std::ios::binary);
    std::string bytes = read_at_most(kMaxSignatureBytes, [&in](char* buffer, std::size_t size) {
      in.read(buffer, static_cast<std::streamsize>(size));
      return static_cast<std::size_t>(in.gcount());
    });
    // A file that fails part way is as good as none.
    if (in.bad()) bytes.clear();
    all_bytes.push_back(std::move(bytes));
  }
  return all_bytes;
}

std::string read_signature_member(const std::function<std::string(std::uint64_t max_bytes)>& read) {
  try {
    return read(kMaxSignatureBytes);
  } catch (const std::exception&) {
    return {};
  }
}

std::string read_up_to(ByteSource& source, std::uint64_t max_bytes) {
  return read_at_most(max_bytes, [&source](char* buffer, std::size_t size) { return source.read(buffer, size); });
}

SignedDocumentScan::SignedDocumentScan(std::vector<std::string> signature_bytes, ExtractionState& state)
    : signature_bytes_(std::move(signature_bytes)), state_(state) {}

ScannedDocument SignedDocumentScan::operator()(ByteSource& bytes) {
  checks_.clear();
  const auto scan = [this](ByteSource& source) {
    return scan_cadastral_document(source, state_.search, xml_scan_path_from_environment(), state_.threads);
  };
  if (signature_bytes_.empty()) return scan(bytes);
  auto signatures = std::make_shared<DocumentSignatures>(signature_bytes_);
  // Signatures that cannot be read need no digest: the document is scanned as it comes.
  std::optional<DigestingSource> digesting;
  if (signatures->needs_document()) digesting.emplace(bytes, *signatures);
  ScannedDocument document = digesting ? scan(*digesting) : scan(bytes);
  if (digesting) digesting->read_to_end();
  if (state_.checks_later) {
    signatures->finish_digests();
    checks_later_ = std::move(signatures);
  } else {
    checks_ = signatures->finish();
  }
  return document;
}

ExtractionOutcome SignedDocumentScan::with_checks(ExtractionOutcome outcome) {
  if (outcome.status != ExtractionOutcome::Status::extracted) return outcome;
  if (checks_later_) {
    outcome.signatures_to_check = [signatures = std::move(checks_later_)] { return signatures->checks(); };
  } else {
    outcome.signatures = std::move(checks_);
  }
  return outcome;
}

}  // namespace morwick
