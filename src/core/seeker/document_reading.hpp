// The second stage of a run: every document's numbers, read on all cores and stored in list
// order.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "documents/document.hpp"
#include "platform/failure_reason.hpp"

namespace morwick {

struct DocumentReading {
  unsigned threads = 0;  // 0: all hardware threads
  // Once set, the reading stops before its next document. May be null.
  const std::atomic<bool>* cancel_flag = nullptr;
  // done of total documents stored; called on the calling thread, in list order. May be empty.
  std::function<void(std::size_t done, std::size_t total)> progress;
  bool check_signatures = true;  // each document's signatures are checked as it is read
  // Their digests are taken as it is read, the checks left for complete_signature_checks.
  bool signature_checks_later = false;
};

struct ReadingResult {
  // Documents that could not be read (gone, damaged, not XML), with the reason, in list order.
  std::vector<NamedFailure> skipped;
};

// Reads each document that was not read yet (those of small archives were, while listed)
// and stores the outcome in it, writing "Ошибка при обработке файла {path}: {error}" for each
// that failed, in list order. A cancelled reading drops the documents it did not store, so
// that the counts of the rest stay true. Ends with the line "Всего найдено кадастровых
// номеров: {N}", N the number-and-document pairs.
ReadingResult read_documents(DocumentList& documents, const DocumentReading& reading);

// The checks left for later of every document's signatures (signature_checks_later), made and
// stored in its reading. Touches nothing else of the documents: the run makes them on a
// thread of its own while it plans and makes the copies.
void complete_signature_checks(DocumentList& documents);

}  // namespace morwick
