#include "seeker/document_reading.hpp"

#include "platform/diagnostics.hpp"
#include "platform/ordered_parallel_map.hpp"
#include "seeker/stored_documents.hpp"

namespace morwick {
namespace {

// Outcomes read ahead of the one being stored, per thread: enough to keep every thread busy
// while a slow file is waited for, few enough to keep memory small.
constexpr std::size_t kOutcomesAheadPerThread = 4;

constexpr std::string_view kMissingReason = "файл не найден (удалён или перемещён во время обработки?)";

}  // namespace

ReadingResult read_documents(DocumentList& documents, const DocumentReading& reading) {
  ReadingResult result;
  const auto cancelled = [&reading] { return reading.cancel_flag != nullptr && reading.cancel_flag->load(); };
  const std::size_t total = documents.size();
  std::size_t stored = 0;  // documents stored, from the first on
  const unsigned threads = resolve_thread_count(reading.threads);
  ordered_parallel_map(
      total, threads, kOutcomesAheadPerThread * threads,
      [threads, check = reading.check_signatures, later = reading.signature_checks_later] {
        // A large document read while other threads read other files shares the processors
        // with them for that while; at the end of a run it has them to itself.
        return ExtractionState(threads, check, later);
      },
      [&](ExtractionState& state, std::size_t i) {
        if (cancelled()) return ExtractionOutcome{};  // never stored: the consumer stops first
        Document& document = documents[i];
        // Read while its archive was listed: only this thread touches it now.
        if (document.reading) return std::move(*document.reading);
        return read_document_numbers(document.stored, state);
      },
      [&](std::size_t i, ExtractionOutcome outcome) {
        // Once the flag is seen here, this and every later outcome may be a stand-in.
        if (stored < i || cancelled()) return;
        stored = i + 1;
        Document& document = documents[i];
        if (outcome.status == ExtractionOutcome::Status::failed) {
          write_diagnostic("Ошибка при обработке файла " + document.display_path + ": " + outcome.error);
          result.skipped.push_back({document.display_path, outcome.reason});
        } else if (outcome.status == ExtractionOutcome::Status::file_missing) {
          result.skipped.push_back({document.display_path, std::string(kMissingReason)});
        }
        document.reading = std::move(outcome);
        if (reading.progress) reading.progress(i + 1, total);
      });
  documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(stored), documents.end());
  std::size_t records = 0;
  for (const Document& document : documents) records += document.numbers().size();
  write_diagnostic("Всего найдено кадастровых номеров: " + std::to_string(records));
  return result;
}

void complete_signature_checks(DocumentList& documents) {
  for (Document& document : documents) {
    if (!document.reading || !document.reading->signatures_to_check) continue;
    document.reading->signatures = document.reading->signatures_to_check();
    document.reading->signatures_to_check = nullptr;
  }
}

}  // namespace morwick
