#include "copy_matching_files.hpp"

#include <exception>
#include <string>
#include <system_error>

#include "atomic_file.hpp"
#include "cadastral_number.hpp"
#include "diagnostics.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

std::size_t copy_matching_files(const NumberSet& matching_numbers, const CadastralToFileMap& cadastral_to_file_map,
                                const fs::path& target_directory, const CopyProgressCallback& progress) {
  std::size_t moved_count = 0;
  std::size_t done = 0;
  for (const std::string& number : matching_numbers) {
    const std::string* source_path = cadastral_to_file_map.find(number);
    std::error_code existence_error;
    // A file that vanished since it was read is passed over; so is one whose existence
    // cannot even be tested.
    if (source_path != nullptr && fs::exists(path_from_utf8(*source_path), existence_error)) {
      const std::string file_name = file_name_of(*source_path);
      const fs::path dest_path = target_directory / path_from_utf8(make_copy_name(number, file_name));
      try {
        copy_file_preserving(path_from_utf8(*source_path), dest_path);
        ++moved_count;
        write_diagnostic("Файл скопирован в matching: " + file_name + " -> " + path_to_utf8(dest_path));
      } catch (const std::exception& failure) {
        write_diagnostic("Ошибка при копировании файла " + *source_path + ": " + describe_failure(failure));
      }
    }
    if (progress) progress(++done, matching_numbers.size());
  }
  return moved_count;
}

}  // namespace morwick
