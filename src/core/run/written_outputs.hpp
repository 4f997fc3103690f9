// What a run wrote of its own outputs that take long to write (the register, the record of
// the copies): each file's fingerprint of content and the file as written, kept in the
// results folder. The next run leaves such a file as it is when it would write the same
// content again and the file is still the one written, so that a run with nothing changed
// rewrites nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/file_identity.hpp"

namespace morwick {

inline constexpr std::string_view kWrittenOutputsName = ".morwick-outputs";

class WrittenOutputs {
 public:
  // The outputs recorded in results_directory; none when there is no record or it cannot be
  // read (every output is then written).
  static WrittenOutputs read(const std::filesystem::path& results_directory);
  static WrittenOutputs parse(std::string_view text);
  std::string text() const;

  // Whether results_directory's file named name is, now, the one recorded with fingerprint.
  bool holds(const std::filesystem::path& results_directory, std::string_view name, std::uint64_t fingerprint) const;
  // Records that name was written with fingerprint, as results_directory holds it now; a file
  // that cannot be examined is forgotten, so that the next run writes it.
  void set_written(const std::filesystem::path& results_directory, std::string_view name, std::uint64_t fingerprint);
  void set_kept(std::string_view name, const WrittenOutputs& earlier);

  // Writes the record into results_directory. Throws what write_file_atomically throws.
  void write(const std::filesystem::path& results_directory) const;

 private:
  struct Output {
    std::uint64_t fingerprint = 0;
    FileFacts written;
  };
  std::map<std::string, Output, std::less<>> outputs_;
};

}  // namespace morwick
