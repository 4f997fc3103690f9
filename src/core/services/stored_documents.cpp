/*
 * Turns a walked path into documents, reads their numbers and copies them with their signatures,
 * handling plain files and archive members alike. Listing comes first and may already fill some
 * outcomes; read_document_numbers reads one document on its own. Copying takes two steps:
 * plan_document_copies examines the items and checks the free space, then copy_planned_document
 * writes one entry of that plan. The members' sources in a plan share one ArchiveReader and keep
 * it alive. A failure to examine an item is stored in the plan and rethrown when that item's copy
 * is due.
 */
#include "stored_documents.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <unordered_map>

#include "archive_listing.hpp"
#include "atomic_file.hpp"
#include "cadastral_xml_scanner.hpp"
#include "detached_signature.hpp"
#include "diagnostics.hpp"
#include "failure_reason.hpp"
#include "fitting_copy_name.hpp"
#include "free_space.hpp"
#include "path_kind.hpp"
#include "unicode_text.hpp"
#include "utf8_path.hpp"
#include "xml_file_walker.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

std::vector<SignatureItem> signatures_beside(const fs::path& document) {
  std::vector<SignatureItem> signatures;
  std::vector<std::string> found_suffixes;  // lower-cased: a file system that ignores case finds one file twice
  for (auto& [name, form] : signature_names_in_both_cases(path_to_utf8(document.filename()))) {
    const std::string lowered_suffix = to_lower_unicode(form.suffix);
    // A suffix is remembered only once a file was found under it, so a spelling that finds nothing
    // still lets the other case be tried.
    if (std::find(found_suffixes.begin(), found_suffixes.end(), lowered_suffix) != found_suffixes.end()) continue;
    const fs::path candidate = document.parent_path() / path_from_utf8(name);
    try {
      if (kind_following_links(candidate) == PathKind::regular_file) {
        // Where letter case is ignored the first spelling tried finds the file: its copy keeps
        // the file's own.
        signatures.push_back(
            {{path_to_utf8(candidate), {}}, signature_form_as_found(stored_file_name(candidate), form)});
        found_suffixes.push_back(lowered_suffix);
      }
    } catch (const fs::filesystem_error&) {
      // A name longer than the file system allows (beside a document of the longest name),
      // or one that cannot be examined: no signature there to copy.
    }
  }
  return signatures;
}

// Callers clear errno shortly before the C call, so that a stale code is not reported. If the call
// leaves it at 0, EIO stands in, because an error code of 0 would read as success.
[[noreturn]] void throw_write_failure(const char* what, const fs::path& file) {
  // errno is the C library's code on every system, Windows included.
  throw fs::filesystem_error(what, file, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
}

// Writes the member's inflated bytes and its recorded modification time into a new file.
void write_member(const StoredItem& member, const fs::path& file, ArchiveReader& archives) {
  {
    // Opened before the output file is created: if opening the member throws, no empty file is
    // left behind.
    const auto source = archives.open(member);
    errno = 0;
#ifdef _WIN32
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(_wfopen(system_path(file).c_str(), L"wb"), &std::fclose);
#else
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
#endif
    if (!out) throw_write_failure("cannot create the file", file);
    std::vector<char> block(1 << 20);
    // The bytes pass through one block of 1 MiB, so this buffer does not grow with the member. A
    // read of 0 bytes ends the loop.
    while (const std::size_t got = source->read(block.data(), block.size())) {
      errno = 0;
      if (std::fwrite(block.data(), 1, got, out.get()) != got) throw_write_failure("cannot write the file", file);
    }
    errno = 0;
    if (std::fflush(out.get()) != 0) throw_write_failure("cannot write the file", file);
    errno = 0;
    // release() gives up ownership first, so that the deleter does not close the file a second
    // time. The result is checked because closing can still report a failed write.
    if (std::fclose(out.release()) != 0) throw_write_failure("cannot write the file", file);
  }
  // The time is set only after the block above has closed the file, since a later write would
  // replace it with the current time.
  const auto modified = std::chrono::system_clock::from_time_t(archives.modification_time(member));
  fs::last_write_time(system_path(file), std::chrono::file_clock::from_sys(modified));
}

}  // namespace

WalkedDocuments list_walked_file(const fs::path& walked_file, ExtractionState& state) {
  WalkedDocuments walked;
  if (has_zip_file_name(path_to_utf8(walked_file.filename()))) {
    ArchiveListing listing = list_archive(walked_file, [&](std::size_t document, ByteSource& bytes) {
      // Documents may be read with gaps between them, and an empty outcome means not read yet. If
      // only document 1 of three is read, this grows the list to two, and the resize after the
      // listing adds the third: empty, read, empty.
      if (walked.outcomes.size() <= document) walked.outcomes.resize(document + 1);
      walked.outcomes[document] = outcome_of([&] { return scan_cadastral_numbers(bytes, state.search); });
    });
    walked.documents = std::move(listing.documents);
    walked.outcomes.resize(walked.documents.size());
    walked.fault_lines = std::move(listing.fault_lines);
    walked.skipped = std::move(listing.skipped);
  } else {
    std::vector<SignatureItem> signatures = signatures_beside(walked_file);
    walked.documents.push_back({{path_to_utf8(walked_file), {}}, std::move(signatures)});
    // The single outcome stays empty: a plain file is listed here without its numbers being read.
    walked.outcomes.resize(1);
  }
  return walked;
}

ExtractionOutcome read_document_numbers(const XMLFileInfo& file, const StoredDocument& document,
                                        ExtractionState& state) {
  if (!document.item.in_archive()) return file.read_cadastral_numbers(state.search);
  // Tested apart from the reading, so that an archive that is gone counts as missing and not as a
  // reading fault.
  if (!exists_following_links(document.item.file_path())) return {};  // file_missing
  return outcome_of([&] {
    const std::unique_ptr<ByteSource> source = state.archives.open(document.item);
    return scan_cadastral_numbers(*source, state.search);
  });
}

CopySource stored_copy_source(const StoredItem& item, const std::shared_ptr<ArchiveReader>& archives) {
  CopySource archive = file_copy_source(item.file_path());
  if (!item.in_archive()) return archive;
  // The outermost archive's state and the way through it name the member's bytes.
  CopySource member;
  // The prefix keeps a member's key apart from that of the archive file itself. Each step then
  // adds its index and path: index 3 and path "a.xml" append ":3:a.xml", so members of nested
  // archives get the whole way in their key.
  member.key = "member:" + archive.key;
  for (const ArchiveStep& step : item.steps) member.key += ":" + std::to_string(step.index) + ":" + step.path;
  member.size = archives->size(item);
  // The item and the shared pointer are captured by value, so the source can still be written
  // after the caller's item and pointer are gone.
  member.write_to = [item, archives](const fs::path& file) { write_member(item, file, *archives); };
  return member;
}

std::vector<PlannedDocumentCopy> plan_document_copies(const std::vector<StoredDocument>& documents,
                                                      const fs::path& folder, RunCopier& copier,
                                                      const std::vector<fs::path>& destinations) {
  const auto archives = std::make_shared<ArchiveReader>();
  // Keeps the exception instead of letting it out, so that one item that cannot be examined does
  // not stop the plan for the others.
  const auto examine = [&archives](const StoredItem& item) {
    PlannedItemCopy planned;
    try {
      planned.source = stored_copy_source(item, archives);
    } catch (const std::exception&) {
      planned.failure = std::current_exception();
    }
    return planned;
  };
  std::vector<PlannedDocumentCopy> planned;
  planned.reserve(documents.size());
  std::unordered_map<std::string, std::size_t> first_of_document;
  std::vector<CopySource> sources;
  for (const StoredDocument& document : documents) {
    // Maps a display path to the index of its first entry in planned. For documents A, B, A the
    // third finds index 0 and copies that entry, so planned keeps one entry per document, in the
    // same order.
    const auto [seen, is_new] = first_of_document.emplace(display_path(document.item), planned.size());
    if (!is_new) {
      planned.push_back(planned[seen->second]);
    } else {
      PlannedDocumentCopy copy{document, examine(document.item), {}};
      // A document that cannot be copied takes no signatures along.
      if (copy.copy.source) {
        for (const SignatureItem& signature : document.signatures) copy.signatures.push_back(examine(signature.item));
      }
      planned.push_back(std::move(copy));
    }
    const PlannedDocumentCopy& copy = planned.back();
    // A repeated document adds its sources again, as it has an entry of its own in the plan. Items
    // without a source add nothing to the space needed.
    if (copy.copy.source) sources.push_back(*copy.copy.source);
    for (const PlannedItemCopy& signature : copy.signatures) {
      if (signature.source) sources.push_back(*signature.source);
    }
  }
  // The signatures' copies replace files too.
  std::vector<fs::path> replaced;
  // destinations may be empty or shorter than documents; the documents beyond it simply count no
  // replaced files.
  for (std::size_t i = 0; i < destinations.size() && i < documents.size(); ++i) {
    replaced.push_back(destinations[i]);
    const std::string copy_name = path_to_utf8(destinations[i].filename());
    for (const SignatureItem& signature : documents[i].signatures) {
      replaced.push_back(destinations[i].parent_path() /
                         path_from_utf8(signature_copy_name(copy_name, signature.form)));
    }
  }
  // Comes before any copy is written, so a lack of space is reported while the folder is still
  // untouched by this plan.
  ensure_free_space(folder, bytes_added(copier.bytes_needed(sources, folder), replaced));
  return planned;
}

std::size_t copy_name_limit(const StoredDocument& document) {
  return document.signatures.empty() ? kFileNameLimit : kFileNameLimit - kMaxSignatureNameGrowth;
}

std::vector<NamedFailure> copy_planned_document(const PlannedDocumentCopy& planned, const fs::path& destination,
                                                RunCopier& copier) {
  // Past this line the document's source is known to exist, which also means that
  // planned.signatures was filled and matches document.signatures index by index. If this or the
  // copy below throws, no signature is copied.
  if (!planned.copy.source) std::rethrow_exception(planned.copy.failure);
  copier.copy(*planned.copy.source, destination);
  const std::string copy_name = path_to_utf8(destination.filename());
  std::vector<NamedFailure> failed_signatures;
  for (std::size_t i = 0; i < planned.signatures.size(); ++i) {
    const SignatureItem& signature = planned.document.signatures[i];
    // The name is built from the destination's file name, not from the signature's own, so that a
    // renamed document and its signatures still belong together.
    const fs::path signature_copy =
        destination.parent_path() / path_from_utf8(signature_copy_name(copy_name, signature.form));
    try {
      // Rethrown inside the try, so that a signature that could not be examined is reported just
      // like one whose copy failed, and the loop goes on to the next.
      if (!planned.signatures[i].source) std::rethrow_exception(planned.signatures[i].failure);
      copier.copy(*planned.signatures[i].source, signature_copy);
    } catch (const std::exception& failure) {
      write_diagnostic("Ошибка при копировании файла " + display_path(signature.item) + ": " +
                       describe_failure(failure));
      failed_signatures.push_back({path_to_utf8(signature_copy), failure_reason(failure)});
    }
  }
  return failed_signatures;
}

}  // namespace morwick
