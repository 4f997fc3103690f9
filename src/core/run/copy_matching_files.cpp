/*
 * Turns a number-to-path map into one copy round: distinct paths become documents, listed numbers
 * found in the map become requests that point at them by index, and the round checks for space
 * before it copies. Numbers without a path are skipped and not counted as failures.
 */
#include "run/copy_matching_files.hpp"

#include <string>
#include <unordered_map>

#include "copies/copy_round.hpp"
#include "copies/fitting_copy_name.hpp"
#include "copies/run_copier.hpp"
#include "copies/signature_copy_name.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

CopyCounts copy_matching_files(const NumberSet& matching_numbers, const CadastralToFileMap& cadastral_to_file_map,
                               const fs::path& target_directory, const CopyProgressCallback& progress) {
  // Each path once, as a plain file, in the order of the map.
  DocumentList documents;
  std::unordered_map<std::string, DocumentIndex> index_of_path;
  for (const auto& [number, path] : cadastral_to_file_map) {
    // documents.size() is the position the next document will take, so both insertions must stay
    // paired: with A and B on x.xml and C on y.xml, x.xml gets 0, B adds nothing, y.xml gets 1.
    if (index_of_path.try_emplace(path, documents.size()).second) {
      documents.emplace_back(StoredDocument{{path, {}}, {}});
    }
  }
  CopyRequests requests;
  for (const std::string& number : matching_numbers) {
    const std::string* path = cadastral_to_file_map.find(number);
    if (path == nullptr) continue;
    // The lookup cannot miss, since index_of_path was filled from this same map.
    const DocumentIndex d = index_of_path.at(*path);
    const std::string name = fitting_copy_name(number, file_name_of(*path), 1, copy_name_limit(documents[d].stored));
    requests.add(number, d, name);
  }
  RunCopier copier;
  const CopyRound round(target_directory, std::move(requests), documents);
  CopyRound::ensure_space_for({&round}, target_directory, copier);
  CopyRoundEvents events;
  events.copied_line = "Файл скопирован в matching: ";
  events.progress = progress;
  CopyRoundResult result = round.run(copier, events);
  return {result.copied.size(), std::move(result.failures)};
}

}  // namespace morwick
