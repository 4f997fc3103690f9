/*
 * Keeps a tab-separated text record of output files, one line per name, and compares it with the
 * files on disk. A record loaded through read and parse answers holds; set_written and set_kept
 * fill the map that text turns back into lines and write stores. The text and parse functions must
 * agree on field order and number bases, since a record that does not parse counts as no record.
 */
#include "run/written_outputs.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "fs/atomic_file.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

constexpr std::string_view kFirstLine = "morwick outputs 1";

// The whole field must be a number that fits the type: an empty field, "12x" or an overflowing
// value gives false.
template <typename Number>
bool read_number(std::string_view text, Number& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    // With no separator left, find gives npos, which min turns into the line's length, so the last
    // field ends there. For "a\tb" the ends are 1 and 3, giving "a" and "b"; an empty line gives
    // one empty field.
    const std::size_t end = std::min(line.find(separator, start), line.size());
    fields.push_back(line.substr(start, end - start));
    if (end == line.size()) return fields;
    start = end + 1;
  }
}

}  // namespace

WrittenOutputs WrittenOutputs::read(const fs::path& results_directory) {
  std::ifstream file(system_path(results_directory / path_from_utf8(kWrittenOutputsName)), std::ios::binary);
  if (!file) return {};
  std::ostringstream content;
  content << file.rdbuf();
  if (!file && !file.eof()) return {};
  return parse(content.str());
}

WrittenOutputs WrittenOutputs::parse(std::string_view text) {
  // Written whole (through a temporary name) or not at all: anything else is not ours.
  if (!text.starts_with(kFirstLine) || text.size() == kFirstLine.size() || text[kFirstLine.size()] != '\n' ||
      !text.ends_with('\n')) {
    return {};
  }
  WrittenOutputs outputs;
  for (std::string_view rest = text.substr(kFirstLine.size() + 1); !rest.empty();) {
    // A newline is found each time, because the text was checked to end with one and whole lines
    // are removed.
    const std::size_t end = rest.find('\n');
    const std::vector<std::string_view> fields = split(rest.substr(0, end), '\t');
    rest.remove_prefix(end + 1);
    Output output;
    if (fields.size() != 6 || fields[0].empty() || !read_number(fields[1], output.fingerprint, 16) ||
        !read_number(fields[2], output.written.identity.device) ||
        !read_number(fields[3], output.written.identity.file) || !read_number(fields[4], output.written.size) ||
        !read_number(fields[5], output.written.modified_ns)) {
      // One malformed line discards the entries already read too, so a partly understood record is
      // never used.
      return {};
    }
    outputs.outputs_.insert_or_assign(std::string(fields[0]), output);
  }
  return outputs;
}

std::string WrittenOutputs::text() const {
  std::string text(kFirstLine);
  text += '\n';
  for (const auto& [name, output] : outputs_) {
    // A 64-bit value needs at most 16 hexadecimal digits; to_chars adds no terminator, so the
    // string is built up to the returned end.
    char fingerprint[17];
    const auto end = std::to_chars(fingerprint, fingerprint + sizeof fingerprint, output.fingerprint, 16).ptr;
    text += name + '\t' + std::string(fingerprint, end) + '\t' + std::to_string(output.written.identity.device) + '\t' +
            std::to_string(output.written.identity.file) + '\t' + std::to_string(output.written.size) + '\t' +
            std::to_string(output.written.modified_ns) + '\n';
  }
  return text;
}

bool WrittenOutputs::holds(const fs::path& results_directory, std::string_view name, std::uint64_t fingerprint) const {
  const auto output = outputs_.find(name);
  // An unknown name or a different fingerprint is answered without examining the file.
  if (output == outputs_.end() || output->second.fingerprint != fingerprint) return false;
  std::error_code ec;
  const std::optional<FileFacts> now = file_facts(results_directory / path_from_utf8(name), ec);
  return now && same_file_state(*now, output->second.written);
}

// Call this after the file is in place, since the facts stored are those found on disk at this
// moment.
void WrittenOutputs::set_written(const fs::path& results_directory, std::string_view name, std::uint64_t fingerprint) {
  std::error_code ec;
  if (const std::optional<FileFacts> now = file_facts(results_directory / path_from_utf8(name), ec)) {
    outputs_.insert_or_assign(std::string(name), Output{fingerprint, *now});
  } else {
    outputs_.erase(std::string(name));
  }
}

// Carries over the earlier entry without looking at the disk; a name the earlier record lacks
// leaves this one unchanged.
void WrittenOutputs::set_kept(std::string_view name, const WrittenOutputs& earlier) {
  if (const auto output = earlier.outputs_.find(name); output != earlier.outputs_.end()) {
    outputs_.insert_or_assign(std::string(name), output->second);
  }
}

void WrittenOutputs::write(const fs::path& results_directory) const {
  write_file_atomically(results_directory / path_from_utf8(kWrittenOutputsName), text());
}

}  // namespace morwick
