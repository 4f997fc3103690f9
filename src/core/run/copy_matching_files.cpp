#include "run/copy_matching_files.hpp"

#include <string>

#include "copies/fitting_copy_name.hpp"
#include "copies/signature_copy_name.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

CopyCounts copy_round(const CopyRound& round, const CopyProgressCallback& progress, RunCopier& copier,
                      const std::atomic<bool>* cancel_flag) {
  CopyRoundEvents events;
  events.copied_line = "Файл скопирован в matching: ";
  events.cancel_flag = cancel_flag;
  const std::size_t total = round.requests().size();
  events.after_each = [&](std::size_t i, bool) {
    if (progress) progress(i + 1, total);
  };
  CopyRoundResult result = round.run(copier, events);
  return {result.copied.size(), std::move(result.failures)};
}

}  // namespace

std::vector<CopyRequest> matching_copy_requests(const NumberSet& matching_numbers,
                                                const CadastralToFileMap& cadastral_to_file_map,
                                                const fs::path& target_directory, const FileSeeker* seeker) {
  std::vector<CopyRequest> requests;
  for (const std::string& number : matching_numbers) {
    const std::string* source_path = cadastral_to_file_map.find(number);
    if (source_path == nullptr) continue;
    StoredDocument document =
        seeker != nullptr ? seeker->document_at(*source_path) : StoredDocument{{*source_path, {}}, {}};
    const std::string name = fitting_copy_name(number, file_name_of(*source_path), 1, copy_name_limit(document));
    requests.push_back({number, std::move(document), target_directory / path_from_utf8(name)});
  }
  return requests;
}

CopyCounts copy_matching_files(const NumberSet& matching_numbers, const CadastralToFileMap& cadastral_to_file_map,
                               const fs::path& target_directory, const CopyProgressCallback& progress,
                               FileSeeker* seeker) {
  RunCopier own_copier;
  RunCopier& copier = seeker != nullptr ? seeker->copier() : own_copier;
  const CopyRound round(matching_copy_requests(matching_numbers, cadastral_to_file_map, target_directory, seeker));
  CopyRound::ensure_space_for({&round}, target_directory, copier);
  return copy_round(round, progress, copier, seeker != nullptr ? seeker->cancel_flag() : nullptr);
}

CopyCounts copy_matching_files(const CopyRound& round, const CopyProgressCallback& progress, FileSeeker& seeker) {
  return copy_round(round, progress, seeker.copier(), seeker.cancel_flag());
}

}  // namespace morwick
