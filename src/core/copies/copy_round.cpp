/*
 * Plans a batch of copies up front, then carries it out. The constructor resolves the source of
 * each distinct document, and of its signatures, into shared plans, storing an error in place of a
 * source it cannot get. Callers may then mark requests as already satisfied with keep() and check
 * the disk with ensure_space_for(), both of which have to come before run() to matter to it. run()
 * walks the requests in order, adopting kept ones and writing the others, and turns each failed
 * copy into an entry of its result. renamed_copies_of() afterwards picks from that result the
 * copies whose source name Windows cannot hold.
 */
#include "copies/copy_round.hpp"

#include <algorithm>
#include <memory>

#include "copies/fitting_copy_name.hpp"
#include "copies/free_space.hpp"
#include "copies/signature_copy_name.hpp"
#include "copies/stored_copy_source.hpp"
#include "platform/diagnostics.hpp"
#include "platform/failure_reason.hpp"
#include "platform/last_path_component.hpp"
#include "platform/ordered_parallel_map.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// The name follows from the copy's file name, not from the signature's own source, so two copies
// of one document under different names get their signatures' names worked out separately.
fs::path signature_copy_path(const fs::path& document_copy, const SignatureItem& signature) {
  return document_copy.parent_path() /
         path_from_utf8(signature_copy_name(path_to_utf8(document_copy.filename()), signature.form));
}

}  // namespace

// The request names are views into the arenas of names_, so both are taken over together. Moving
// the vector hands over its buffer and leaves the arenas where they were. folder_ is declared
// before folder_text_, which is made from it.
CopyRound::CopyRound(fs::path folder, CopyRequests requests, const DocumentList& documents)
    : folder_(std::move(folder)),
      folder_text_(path_to_utf8(folder_)),
      requests_(std::move(requests.list)),
      names_(std::move(requests.names)),
      documents_(&documents) {
  const auto archives = std::make_shared<ArchiveReader>();
  const auto examine = [&archives](const StoredItem& item) {
    ItemCopy planned;
    try {
      planned.source = stored_copy_source(item, archives);
    } catch (const std::exception&) {
      // Held until _copy_document rethrows it, so that one bad source is reported at its turn and
      // does not stop the round from being made.
      planned.failure = std::current_exception();
    }
    return planned;
  };
  examined_of_request_.reserve(requests_.size());
  std::vector<DocumentIndex> distinct;  // the documents, in order of their first request
  // The largest std::size_t, which can never be a position in distinct.
  constexpr std::size_t kNotSeen = static_cast<std::size_t>(-1);
  std::vector<std::size_t> examined_of_document(documents.size(), kNotSeen);
  for (const CopyRequest& request : requests_) {
    // Requests for documents 7, 3, 7 give distinct {7, 3} and examined_of_request_ {0, 1, 0}. An
    // index outside the list makes at() throw std::out_of_range.
    std::size_t& examined = examined_of_document.at(request.document);
    if (examined == kNotSeen) {
      examined = distinct.size();
      distinct.push_back(request.document);
    }
    examined_of_request_.push_back(examined);
  }
  // Sized before the parallel pass: each call then writes its own element, and no growth moves the
  // others.
  examined_.resize(distinct.size());
  const auto examine_document = [&](std::size_t k) {
    const StoredDocument& document = documents[distinct[k]].stored;
    DocumentCopy& copy = examined_[k];
    copy.copy = examine(document.item);
    if (copy.copy.source) {
      // Signatures are examined only when the document itself can be copied. Otherwise the list
      // stays empty, which _copy_document relies on never reaching, since it throws first.
      for (const SignatureItem& signature : document.signatures) copy.signatures.push_back(examine(signature.item));
    }
  };
  // A single signature inside an archive is enough to send the whole document to the sequential
  // pass.
  const auto in_files_alone = [&](std::size_t k) {
    const StoredDocument& document = documents[distinct[k]].stored;
    return !document.item.in_archive() &&
           std::none_of(document.signatures.begin(), document.signatures.end(),
                        [](const SignatureItem& signature) { return signature.item.in_archive(); });
  };
  // A plain file is one look at it, taken on all cores; members of archives go through the one
  // reader, here.
  parallel_for(distinct.size(), 256, 0, [&](std::size_t k) {
    if (in_files_alone(k)) examine_document(k);
  });
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    if (!in_files_alone(k)) examine_document(k);
  }
  kept_.assign(requests_.size(), false);
  kept_copies_.assign(requests_.size(), nullptr);
}

fs::path CopyRound::destination_of(const CopyRequest& request) const { return folder_ / path_from_utf8(request.name); }

std::string CopyRound::destination_text_of(const CopyRequest& request) const { return text_in_folder(request.name); }

std::string CopyRound::text_in_folder(std::string_view name) const {
  std::string text = folder_text_;
  text += static_cast<char>(fs::path::preferred_separator);
  text += name;
  return text;
}

CopyRoundResult CopyRound::run(RunCopier& copier, const CopyRoundEvents& events) const {
  CopyRoundResult result;
  result.copied.reserve(requests_.size());
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    // Requests not reached after a cancel appear neither in copied nor in failures.
    if (events.cancel_flag != nullptr && events.cancel_flag->load()) break;
    const CopyRequest& request = requests_[i];
    if (kept_[i]) {
      // Both dereferences hold because keep() marks a request only when its source is present, and
      // stores the facts pointer along with the mark.
      copier.adopt(*_planned(i).copy.source, folder_, request.name, *kept_copies_[i]);
      result.copied.push_back(i);
      if (events.progress) events.progress(i + 1, requests_.size());
      continue;
    }
    const std::string& source_path = document_of(request).display_path;
    const fs::path destination = destination_of(request);
    try {
      // Failed signatures are added to result.failures inside the call, while the document still
      // counts as copied. Only a failure of the document itself arrives here as an exception.
      WrittenFiles written = _copy_document(i, copier, result.failures);
      result.copied.push_back(i);
      // Kept requests add nothing here, so written does not share positions with copied: with
      // copied {0, 1, 2} and 1 kept, written[1] belongs to request 2.
      result.written.push_back(std::move(written));
      write_diagnostic(std::string(events.copied_line) + file_name_of(source_path) + " -> " +
                       path_to_utf8(destination));
    } catch (const std::exception& failure) {
      write_diagnostic("Ошибка при копировании файла " + source_path + ": " + describe_failure(failure));
      result.failures.push_back({path_to_utf8(destination), failure_reason(failure)});
    }
    if (events.progress) events.progress(i + 1, requests_.size());
  }
  return result;
}

WrittenFiles CopyRound::_copy_document(std::size_t request, RunCopier& copier,
                                       std::vector<NamedFailure>& failures) const {
  const DocumentCopy& planned = _planned(request);
  const CopyRequest& asked = requests_[request];
  if (!planned.copy.source) std::rethrow_exception(planned.copy.failure);
  const fs::path destination = destination_of(asked);
  // An exception here leaves before any signature is tried.
  WrittenFiles written{copier.copy(*planned.copy.source, destination), {}};
  for (std::size_t i = 0; i < planned.signatures.size(); ++i) {
    const SignatureItem& signature = document_of(asked).stored.signatures[i];
    const fs::path signature_copy = signature_copy_path(destination, signature);
    try {
      if (!planned.signatures[i].source) std::rethrow_exception(planned.signatures[i].failure);
      written.signatures.emplace_back(copier.copy(*planned.signatures[i].source, signature_copy));
    } catch (const std::exception& failure) {
      write_diagnostic("Ошибка при копировании файла " + display_path(signature.item) + ": " +
                       describe_failure(failure));
      failures.push_back({path_to_utf8(signature_copy), failure_reason(failure)});
      // The empty entry holds the place, so that positions still match the document's signatures:
      // when the second of three fails, the list is facts, nothing, facts.
      written.signatures.emplace_back(std::nullopt);
    }
  }
  return written;
}

const std::string& CopyRound::source_key(std::size_t request) const {
  // Static, so that the returned reference outlives the call.
  static const std::string kNone;
  const ItemCopy& copy = _planned(request).copy;
  return copy.source ? copy.source->key : kNone;
}

std::vector<std::string_view> CopyRound::signature_source_keys(std::size_t request) const {
  std::vector<std::string_view> keys;
  for (const ItemCopy& signature : _planned(request).signatures) {
    keys.push_back(signature.source ? std::string_view(signature.source->key) : std::string_view());
  }
  return keys;
}

void CopyRound::keep(std::size_t request, const FileFacts& copy_now) {
  // A document shown twice in a round shares its examined sources, not its fate.
  if (!_planned(request).copy.source) return;
  kept_[request] = true;
  kept_copies_[request] = &copy_now;
}

std::vector<NamedFailure> renamed_copies_of(const CopyRound& round, const CopyRoundResult& result) {
  std::vector<NamedFailure> renamed;
  // A document's copies come one after another: its name is looked at once.
  std::optional<DocumentIndex> last_document;
  // Its name when Windows cannot hold it (then never empty); empty otherwise.
  std::string_view last_renamed_source;
  // Kept copies are in copied as well, so they are listed on every run, not just when written.
  for (const std::size_t i : result.copied) {
    const CopyRequest& request = round.requests()[i];
    // The optional starts empty and so differs from any document, which makes the first request
    // look its name up.
    if (request.document != last_document) {
      last_document = request.document;
      const std::string_view source_name = last_path_component_view(round.document_of(request).display_path);
      last_renamed_source = is_windows_safe_name(source_name) ? std::string_view() : source_name;
    }
    if (!last_renamed_source.empty()) {
      renamed.push_back({round.destination_text_of(request), std::string(last_renamed_source)});
    }
  }
  return renamed;
}

void CopyRound::ensure_space_for(const std::vector<const CopyRound*>& rounds, const fs::path& folder,
                                 RunCopier& copier) {
  // Each source's key and size alone: how its bytes are written is not needed here.
  std::vector<CopySource> sources;
  ReplacedFiles replaced;  // the signatures' copies replace files too
  const auto add_source = [&sources](const ItemCopy& item) {
    if (item.source) sources.push_back({item.source->key, item.source->size, {}});
  };
  for (const CopyRound* round : rounds) {
    for (std::size_t i = 0; i < round->requests_.size(); ++i) {
      // A kept copy is neither written nor replaced, so it counts on neither side of the sum.
      if (round->kept_[i]) continue;
      const DocumentCopy& planned = round->_planned(i);
      // A document asked for twice adds its sources twice, under the same key. Items that could
      // not be examined add nothing.
      add_source(planned.copy);
      for (const ItemCopy& signature : planned.signatures) add_source(signature);
      const CopyRequest& request = round->requests_[i];
      const fs::path destination = round->destination_of(request);
      replaced.add(destination);
      for (const SignatureItem& signature : round->document_of(request).stored.signatures) {
        replaced.add(signature_copy_path(destination, signature));
      }
    }
  }
  ensure_free_space(folder, replaced.bytes_added(copier.bytes_needed(sources, folder)));
  // Reached only when the space check has not thrown.
  copier.expect_copies(!sources.empty());
}

}  // namespace morwick
