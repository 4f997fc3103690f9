#include "seeker/document_walk.hpp"

#include "platform/diagnostics.hpp"
#include "platform/ordered_parallel_map.hpp"
#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "seeker/stored_documents.hpp"
#include "seeker/xml_file_walker.hpp"

namespace morwick {
namespace {

// Archives listed ahead of the one being stored, per thread: enough to keep every thread busy
// while a slow one is waited for, few enough to keep memory small.
constexpr std::size_t kListedAheadPerThread = 4;

// The path below base: the text after base and its separator.
std::string place_under(const std::string& path, std::string_view base) {
  if (base.empty() || !path.starts_with(base) || path.size() <= base.size()) return path;
  const bool ends_in_separator = base.back() == '/' || base.back() == '\\';
  if (ends_in_separator) return path.substr(base.size());
  const char next = path[base.size()];
  if (next != '/' && next != '\\') return path;
  return path.substr(base.size() + 1);
}

}  // namespace

WalkedDocumentList walk_documents(const DocumentWalk& walk) {
  WalkedDocumentList result;
  if (!exists_following_links(walk.base_directory)) {
    write_diagnostic("Директория " + path_to_utf8(walk.base_directory) + " не существует");
    return result;
  }
  const std::string base_text = path_to_utf8(walk.base_directory);
  const auto cancelled = [&walk] { return walk.cancel_flag != nullptr && walk.cancel_flag->load(); };
  bool stopped = false;  // the flag was seen: later items may be stand-ins
  const std::vector<WalkedFile> walked =
      walk_xml_files(walk.base_directory, walk.left_out, walk.read_archives, &result.skipped);
  // Archives are listed on all threads; their documents and fault lines are taken in walk order.
  // A file is a document or an archive of a few: the list rarely grows past its first room.
  result.documents.reserve(walked.size());
  const unsigned threads = resolve_thread_count(walk.threads);
  ordered_parallel_map(
      walked.size(), threads, kListedAheadPerThread * threads,
      [threads, check = walk.check_signatures, later = walk.signature_checks_later] {
        return ExtractionState(threads, check, later);
      },
      [&](ExtractionState& state, std::size_t i) {
        return cancelled() ? WalkedDocuments{} : list_walked_file(walked[i], state);
      },
      [&](std::size_t, WalkedDocuments walked_file) {
        // Once the flag is seen here, this and every later item may be a stand-in.
        if (stopped || cancelled()) {
          stopped = true;
          return;
        }
        for (const std::string& line : walked_file.fault_lines) write_diagnostic(line);
        for (NamedFailure& skipped : walked_file.skipped) result.skipped.push_back(std::move(skipped));
        for (std::size_t d = 0; d < walked_file.documents.size(); ++d) {
          Document& document = result.documents.emplace_back(std::move(walked_file.documents[d]));
          document.reading = std::move(walked_file.outcomes[d]);
          document.place = place_under(document.display_path, base_text);
        }
      });
  // The list is kept to the run's end: without room it does not use.
  result.documents.shrink_to_fit();
  write_diagnostic("Найдено XML файлов: " + std::to_string(result.documents.size()));
  return result;
}

}  // namespace morwick
