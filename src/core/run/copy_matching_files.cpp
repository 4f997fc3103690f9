#include "copy_matching_files.hpp"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "atomic_file.hpp"
#include "diagnostics.hpp"
#include "failure_reason.hpp"
#include "fitting_copy_name.hpp"
#include "stored_documents.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

namespace {

StoredDocument stored_document(const std::string& source_path, const FileSeeker* seeker) {
  return seeker != nullptr ? seeker->document_at(source_path) : StoredDocument{{source_path, {}}, {}};
}

}  // namespace

std::vector<fs::path> matching_copy_destinations(const NumberSet& matching_numbers,
                                                 const CadastralToFileMap& cadastral_to_file_map,
                                                 const fs::path& target_directory, const FileSeeker* seeker) {
  std::vector<fs::path> destinations;
  for (const std::string& number : matching_numbers) {
    const std::string* source_path = cadastral_to_file_map.find(number);
    if (source_path == nullptr) continue;
    const std::size_t limit = copy_name_limit(stored_document(*source_path, seeker));
    destinations.push_back(target_directory /
                           path_from_utf8(fitting_copy_name(number, file_name_of(*source_path), 1, limit)));
  }
  return destinations;
}

CopyCounts copy_matching_files(const NumberSet& matching_numbers, const CadastralToFileMap& cadastral_to_file_map,
                               const fs::path& target_directory, const CopyProgressCallback& progress,
                               FileSeeker* seeker) {
  RunCopier own_copier;
  RunCopier& copier = seeker != nullptr ? seeker->copier() : own_copier;
  std::vector<std::pair<const std::string*, const std::string*>> selected;  // number, source path
  std::vector<StoredDocument> documents;
  for (const std::string& number : matching_numbers) {
    const std::string* source_path = cadastral_to_file_map.find(number);
    if (source_path == nullptr) continue;
    selected.emplace_back(&number, source_path);
    documents.push_back(stored_document(*source_path, seeker));
  }
  const std::vector<fs::path> destinations =
      matching_copy_destinations(matching_numbers, cadastral_to_file_map, target_directory, seeker);
  const std::vector<PlannedDocumentCopy> planned =
      plan_document_copies(documents, target_directory, copier, destinations);

  CopyCounts counts;
  std::size_t done = 0;
  auto next = selected.begin();
  for (const std::string& number : matching_numbers) {
    if (seeker != nullptr && seeker->cancelled()) break;
    if (next != selected.end() && next->first == &number) {
      const std::string& source_path = *next->second;
      const std::string file_name = file_name_of(source_path);
      const auto index = static_cast<std::size_t>(next - selected.begin());
      const PlannedDocumentCopy& planned_copy = planned[index];
      const fs::path& dest_path = destinations[index];
      try {
        for (NamedFailure& failure : copy_planned_document(planned_copy, dest_path, copier)) {
          counts.failures.push_back(std::move(failure));
        }
        ++counts.made;
        write_diagnostic("Файл скопирован в matching: " + file_name + " -> " + path_to_utf8(dest_path));
      } catch (const std::exception& failure) {
        write_diagnostic("Ошибка при копировании файла " + source_path + ": " + describe_failure(failure));
        counts.failures.push_back({path_to_utf8(dest_path), failure_reason(failure)});
      }
      ++next;
    }
    if (progress) progress(++done, matching_numbers.size());
  }
  return counts;
}

}  // namespace morwick
