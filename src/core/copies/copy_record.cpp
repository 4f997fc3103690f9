#include "copies/copy_record.hpp"

#include <algorithm>
#include <charconv>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "text/escaped_field.hpp"
#include "text/unicode_text.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

constexpr std::string_view kFirstLine = "morwick copies 1";

// The fields of one line, escapes undone; false for an escape that is not one of ours.
bool split_fields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(line.find('\t', start), line.size());
    std::optional<std::string> field = unescaped_field(line.substr(start, end - start));
    if (!field) return false;
    fields.push_back(std::move(*field));
    if (end == line.size()) return true;
    start = end + 1;
  }
}

// A file is six fields: name, source, device, file number, size, modification time.
constexpr std::size_t kFileFields = 6;

void append_file(std::string& line, const RecordedFile& file) {
  for (const std::string_view field : {std::string_view(file.name), std::string_view(file.source)}) {
    line += '\t';
    append_escaped_field(line, field);
  }
  for (const std::string& number :
       {std::to_string(file.written.identity.device), std::to_string(file.written.identity.file),
        std::to_string(file.written.size), std::to_string(file.written.modified_ns)}) {
    line += '\t';
    line += number;
  }
}

template <typename Number>
std::optional<Number> number_of(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<RecordedFile> file_of(std::vector<std::string>& fields, std::size_t first) {
  const auto device = number_of<std::uint64_t>(fields[first + 2]);
  const auto file = number_of<std::uint64_t>(fields[first + 3]);
  const auto size = number_of<std::uintmax_t>(fields[first + 4]);
  const auto modified = number_of<std::int64_t>(fields[first + 5]);
  if (!device || !file || !size || !modified) return std::nullopt;
  return RecordedFile{std::move(fields[first]), std::move(fields[first + 1]), {{*device, *file}, *size, *modified}};
}

}  // namespace

CopyRecord CopyRecord::read(const fs::path& results_directory) {
  const fs::path path = results_directory / path_from_utf8(kCopyRecordName);
  CopyRecord record;
  try {
    if (!exists_following_links(path)) return record;
    std::ifstream file(system_path(path), std::ios::binary | std::ios::ate);
    std::string content;
    if (file) {
      content.resize(static_cast<std::size_t>(file.tellg()));
      file.seekg(0);
      file.read(content.data(), static_cast<std::streamsize>(content.size()));
    }
    // A file that changed size while read does not end where its record should.
    if (!file || file.peek() != std::char_traits<char>::eof()) {
      record.state_ = State::damaged;
      return record;
    }
    return parse(content);
  } catch (const std::exception&) {
    record.state_ = State::damaged;
    return record;
  }
}

CopyRecord CopyRecord::parse(std::string_view text) {
  CopyRecord record;
  record.state_ = State::damaged;
  // Written whole or not at all (through a temporary name): a record without its last line
  // break, or without its first line, was not written by a run.
  if (!text.starts_with(kFirstLine) || !text.ends_with('\n')) return record;
  std::vector<std::string> fields;
  std::size_t start = kFirstLine.size() + 1;
  if (start > text.size() || text[kFirstLine.size()] != '\n') return record;
  CopyRecord parsed;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // The folder and the document, then the copy and each signature's copy as six fields.
    if (!split_fields(text.substr(start, end - start), fields) || fields.size() < 2 + kFileFields ||
        (fields.size() - 2) % kFileFields != 0) {
      return record;
    }
    RecordedCopy copy;
    copy.document = std::move(fields[1]);
    for (std::size_t f = 2; f < fields.size(); f += kFileFields) {
      std::optional<RecordedFile> file = file_of(fields, f);
      if (!file || file->name.empty()) return record;
      if (f == 2) {
        copy.copy = std::move(*file);
      } else {
        copy.signatures.push_back(std::move(*file));
      }
    }
    parsed.set(fields[0], std::move(copy));
    start = end + 1;
  }
  parsed.state_ = State::read;
  return parsed;
}

std::string CopyRecord::text() const {
  std::string text;
  write_text_of(copies(), [&text](std::string_view piece) { text += piece; });
  return text;
}

void CopyRecord::write_text_of(const Copies& copies, const std::function<void(std::string_view)>& out) {
  Copies lines = copies;
  // In a fixed order, so that the same copies make the same text from one run to the next.
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first, a.second->name()) < std::tie(b.first, b.second->name());
  });

  // Lines go out a megabyte or so at a time.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string piece(kFirstLine);
  piece += '\n';
  for (const auto& [folder, copy] : lines) {
    append_escaped_field(piece, folder);
    piece += '\t';
    append_escaped_field(piece, copy->document);
    append_file(piece, copy->copy);
    for (const RecordedFile& signature : copy->signatures) append_file(piece, signature);
    piece += '\n';
    if (piece.size() >= kPiece) {
      out(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) out(piece);
}

const RecordedCopy* CopyRecord::find(std::string_view folder, std::string_view name) const {
  const auto in_folder = copies_.find(folder);
  if (in_folder == copies_.end()) return nullptr;
  const auto found = in_folder->second.find(to_lower_unicode(name));
  return found == in_folder->second.end() ? nullptr : &found->second;
}

void CopyRecord::set(std::string_view folder, RecordedCopy copy) {
  auto in_folder = copies_.find(folder);
  if (in_folder == copies_.end()) in_folder = copies_.try_emplace(std::string(folder)).first;
  std::string lowered = to_lower_unicode(copy.name());
  in_folder->second.insert_or_assign(std::move(lowered), std::move(copy));
}

CopyRecord::Copies CopyRecord::copies() const {
  Copies all;
  for (const auto& [folder, in_folder] : copies_) {
    for (const auto& [name, copy] : in_folder) all.emplace_back(folder, &copy);
  }
  return all;
}

}  // namespace morwick
