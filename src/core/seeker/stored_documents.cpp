#include "seeker/stored_documents.hpp"

#include <memory>
#include <string>

#include "archive/archive_listing.hpp"
#include "archive/detached_signature.hpp"
#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "seeker/signed_document_scan.hpp"
#include "seeker/xml_file_walker.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// Each suffix is looked for as written and in capitals ("REPORT.XML.SIG" beside "REPORT.XML")
// on a case-sensitive file system; where letter case is ignored the first spelling finds the
// file, and the second is not looked for. neighbours (when known) rules out the names that
// cannot be there, which spares most look-ups: a folder of documents seldom holds more than
// one spelling of their signatures. One string holds each name in turn, and a path is made
// only for a name that may be there.
std::vector<SignatureItem> signatures_beside(const fs::path& document, const SignatureNeighbours* neighbours) {
  std::vector<SignatureItem> signatures;
  const std::string document_name = path_to_utf8(document.filename());
  std::string name;
  for (const SignatureSuffix suffix : kSignatureSuffixes) {
    for (const bool upper : {false, true}) {
      write_signature_name(document_name, suffix, upper, name);
      if (neighbours != nullptr && !neighbours->may_hold(name)) continue;
      const fs::path candidate = document.parent_path() / path_from_utf8(name);
      try {
        if (kind_following_links(candidate) == PathKind::regular_file) {
          // The copy keeps the file's own spelling.
          signatures.push_back(
              {{path_to_utf8(candidate), {}},
               signature_form_as_found(stored_file_name(candidate), {std::string(suffix.suffix), suffix.after_stem})});
          break;
        }
      } catch (const fs::filesystem_error&) {
        // A name longer than the file system allows (beside a document of the longest name),
        // or one that cannot be examined: no signature there to copy.
      }
    }
  }
  return signatures;
}

}  // namespace

WalkedDocuments list_walked_file(const WalkedFile& walked_file, ExtractionState& state) {
  WalkedDocuments walked;
  if (has_zip_file_name(path_to_utf8(walked_file.path.filename()))) {
    ArchiveListing listing = list_archive(
        walked_file.path,
        [&](std::size_t index, const StoredDocument& document, ByteSource& bytes, const MemberBytes& member_bytes) {
          if (walked.outcomes.size() <= index) walked.outcomes.resize(index + 1);
          std::vector<std::string> signatures;
          if (state.check_signatures) {
            for (const SignatureItem& signature : document.signatures) {
              signatures.push_back(read_signature_member(
                  [&](std::uint64_t max_bytes) { return member_bytes(signature.item.steps.back().index, max_bytes); }));
            }
          }
          SignedDocumentScan scan(std::move(signatures), state);
          walked.outcomes[index] = scan.with_checks(outcome_of([&] { return scan(bytes); }));
        },
        &state.archives.kept_inflater());
    walked.documents = std::move(listing.documents);
    walked.outcomes.resize(walked.documents.size());
    walked.fault_lines = std::move(listing.fault_lines);
    walked.skipped = std::move(listing.skipped);
  } else {
    std::vector<SignatureItem> signatures = signatures_beside(walked_file.path, walked_file.neighbours.get());
    walked.documents.push_back({{path_to_utf8(walked_file.path), {}}, std::move(signatures)});
    walked.outcomes.resize(1);
  }
  return walked;
}

ExtractionOutcome read_document_numbers(const StoredDocument& document, ExtractionState& state) {
  if (!document.item.in_archive()) {
    SignedDocumentScan scan(
        state.check_signatures ? read_signature_files(document.signatures) : std::vector<std::string>{}, state);
    return scan.with_checks(read_xml_file(document.item.file_path(), [&](ByteSource& bytes) { return scan(bytes); }));
  }
  if (!exists_following_links(document.item.file_path())) return {};  // file_missing
  std::vector<std::string> signatures;
  if (state.check_signatures) {
    // Each read before the document: a source of the archive reader lasts until its next call.
    for (const SignatureItem& signature : document.signatures) {
      signatures.push_back(read_signature_member(
          [&](std::uint64_t max_bytes) { return read_up_to(*state.archives.open(signature.item), max_bytes); }));
    }
  }
  SignedDocumentScan scan(std::move(signatures), state);
  return scan.with_checks(outcome_of([&] {
    const std::unique_ptr<ByteSource> source = state.archives.open(document.item);
    return scan(*source);
  }));
}

}  // namespace morwick
