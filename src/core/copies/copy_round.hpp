// One round of copies: documents, with the signatures found beside them, copied under the
// names chosen for them. A round examines its sources once, when it is made, so that the
// space its copies need is known before the first copy; then it copies in order and goes
// on past a copy that fails.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copies/run_copier.hpp"
#include "documents/document.hpp"
#include "platform/failure_reason.hpp"
#include "text/text_arena.hpp"

namespace morwick {

// One copy asked of a round.
struct CopyRequest {
  std::string_view number;  // the number the copy is named for (a view of the caller's text)
  DocumentIndex document;   // in the round's list of documents
  std::string_view name;    // the copy's file name in the round's folder (a view of its CopyRequests' names)
};

// The copies asked of a round, with the texts of their names: blocks of text for many names,
// rather than a string each (names made on several threads each in an arena of their thread).
struct CopyRequests {
  std::vector<CopyRequest> list;
  std::vector<TextArena> names = std::vector<TextArena>(1);

  void add(std::string_view number, DocumentIndex document, std::string_view name) {
    list.push_back({number, document, names.front().keep(name)});
  }
};

// The files one copy wrote, as written: what the next run compares them with.
struct WrittenFiles {
  FileFacts copy;
  std::vector<std::optional<FileFacts>> signatures;  // in the document's order; absent when not written
};

// What a round did.
struct CopyRoundResult {
  std::vector<std::size_t> copied;     // the requests whose document was written (or kept), in order
  std::vector<NamedFailure> failures;  // documents' and signatures' copies not written, in the order tried
  std::vector<WrittenFiles> written;   // for each of copied that was written (not kept), in order, its files
};

// What a round tells as it goes.
struct CopyRoundEvents {
  // The start of the diagnostic line of a copy made, followed by "{source name} -> {copy path}".
  std::string_view copied_line = "Файл скопирован: ";
  // done of total requests tried. May be empty.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // Once set, the round stops before its next copy. May be null.
  const std::atomic<bool>* cancel_flag = nullptr;
};

class CopyRound {
 public:
  // Examines the sources of requests, documents of documents (which must outlive the round):
  // a document once, members of archives through one reader. A source that cannot be
  // examined fails its own copy only, when the round runs.
  // The copies go into folder.
  CopyRound(std::filesystem::path folder, CopyRequests requests, const DocumentList& documents);

  const std::vector<CopyRequest>& requests() const { return requests_; }
  const std::filesystem::path& folder() const { return folder_; }
  // Where the request's copy goes; made when asked, so that a round of many copies holds
  // their names alone.
  std::filesystem::path destination_of(const CopyRequest& request) const;
  // The same as UTF-8 text, as path_to_utf8 gives it, without building the path (a look at
  // each of many copies left as they are costs little else).
  std::string destination_text_of(const CopyRequest& request) const;
  // The path of the file named name in the round's folder, as UTF-8 text.
  std::string text_in_folder(std::string_view name) const;
  const Document& document_of(const CopyRequest& request) const { return (*documents_)[request.document]; }

  // The source key (CopySource::key) of the request's document and of each of its signatures,
  // in the document's order; empty for one that could not be examined. They refer to the
  // round's examined sources, which stay as long as the round.
  const std::string& source_key(std::size_t request) const;
  std::vector<std::string_view> signature_source_keys(std::size_t request) const;

  // Marks the request's copy, and its signatures' copies beside it, as already holding their
  // sources' bytes, the copy as copy_now says: the round leaves them as they are, counts the
  // copy as made and needs no room for it. A later copy of the same source in the run may
  // link to it. copy_now must stay as it is while the round is used.
  void keep(std::size_t request, const FileFacts& copy_now);
  bool kept(std::size_t request) const { return kept_[request]; }

  // Copies each request's document through copier, then each of its signatures beside it
  // under the name that follows the copy's. A failed copy is a diagnostic line and one of
  // the result's failures; a document that cannot be copied takes no signatures along.
  CopyRoundResult run(RunCopier& copier, const CopyRoundEvents& events = {}) const;

  // Throws NotEnoughSpaceError when the copies of rounds cannot fit on the disk of folder
  // together. The files at their destinations now are replaced, so their bytes come back.
  // Tells copier whether the rounds have any copy to write (RunCopier::expect_copies).
  static void ensure_space_for(const std::vector<const CopyRound*>& rounds, const std::filesystem::path& folder,
                               RunCopier& copier);

 private:
  // A stored item's copy source examined once, or why it cannot be copied.
  struct ItemCopy {
    std::optional<CopySource> source;
    std::exception_ptr failure;  // set when source is absent
  };
  struct DocumentCopy {
    ItemCopy copy;
    std::vector<ItemCopy> signatures;  // in the order of the document's signatures
  };
  const DocumentCopy& _planned(std::size_t request) const { return examined_[examined_of_request_[request]]; }

  WrittenFiles _copy_document(std::size_t request, RunCopier& copier, std::vector<NamedFailure>& failures) const;

  std::filesystem::path folder_;
  std::string folder_text_;  // folder_ in UTF-8
  std::vector<CopyRequest> requests_;
  std::vector<TextArena> names_;  // of requests_
  const DocumentList* documents_;
  // A document's sources are examined once, however many of its numbers ask for a copy.
  std::vector<DocumentCopy> examined_;            // one per document of the round
  std::vector<std::size_t> examined_of_request_;  // one per request: its document's in examined_
  std::vector<bool> kept_;                        // one per request
  std::vector<const FileFacts*> kept_copies_;     // one per request: the kept copy as it is, or null
};

// The copies of result whose source's name held characters that Windows cannot hold
// (windows_safe_name): the copy's path, and the source's own name in place of a reason.
std::vector<NamedFailure> renamed_copies_of(const CopyRound& round, const CopyRoundResult& result);

}  // namespace morwick
