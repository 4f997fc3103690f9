#include "copy_matching_files.hpp"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "atomic_file.hpp"
#include "diagnostics.hpp"
#include "fitting_copy_name.hpp"
#include "stored_documents.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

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
    documents.push_back(seeker != nullptr ? seeker->document_at(*source_path)
                                          : StoredDocument{{path_from_utf8(*source_path), {}}, {}});
  }
  const std::vector<PlannedDocumentCopy> planned = plan_document_copies(documents, target_directory, copier);

  CopyCounts counts;
  std::size_t done = 0;
  auto next = selected.begin();
  for (const std::string& number : matching_numbers) {
    if (seeker != nullptr && seeker->cancelled()) break;
    if (next != selected.end() && next->first == &number) {
      const std::string& source_path = *next->second;
      const std::string file_name = file_name_of(source_path);
      const fs::path dest_path = target_directory / path_from_utf8(fitting_copy_name(number, file_name));
      try {
        copy_planned_document(planned[static_cast<std::size_t>(next - selected.begin())], dest_path, copier);
        ++counts.made;
        write_diagnostic("Файл скопирован в matching: " + file_name + " -> " + path_to_utf8(dest_path));
      } catch (const std::exception& failure) {
        write_diagnostic("Ошибка при копировании файла " + source_path + ": " + describe_failure(failure));
        ++counts.failed;
      }
      ++next;
    }
    if (progress) progress(++done, matching_numbers.size());
  }
  return counts;
}

}  // namespace morwick
