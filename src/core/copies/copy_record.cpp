#include "copies/copy_record.hpp"

#include <algorithm>
#include <charconv>
#include <exception>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "text/escaped_field.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

constexpr std::string_view kFirstLine = "morwick copies 1";

// A file is six fields: name, source, device, file number, size, modification time.
constexpr std::size_t kFileFields = 6;

// The fields of one line as they stand, escapes and all.
void split_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(line.find('\t', start), line.size());
    fields.push_back(line.substr(start, end - start));
    if (end == line.size()) return;
    start = end + 1;
  }
}

void append_file(std::string& line, const RecordedFile& file) {
  for (const std::string_view field : {file.name, file.source}) {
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
std::optional<Number> number_of(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The facts of the file whose six fields start at first (its name and source left empty).
std::optional<RecordedFile> file_of(const std::vector<std::string_view>& fields, std::size_t first) {
  const auto device = number_of<std::uint64_t>(fields[first + 2]);
  const auto file = number_of<std::uint64_t>(fields[first + 3]);
  const auto size = number_of<std::uintmax_t>(fields[first + 4]);
  const auto modified = number_of<std::int64_t>(fields[first + 5]);
  if (!device || !file || !size || !modified) return std::nullopt;
  return RecordedFile{{}, {}, {{*device, *file}, *size, *modified}};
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
  std::size_t start = kFirstLine.size() + 1;
  if (start > text.size() || text[kFirstLine.size()] != '\n') return record;
  // The entries keep only their texts, not the line they were read from: the numbers and the
  // folder's name on each line are left behind.
  CopyRecord parsed;
  // A document's place and sources stand on the line of each of its copies: each is kept once
  // (field as read -> as kept).
  std::unordered_map<std::string_view, std::string_view> kept_once;
  const auto keep_once = [&](std::string_view field) -> std::optional<std::string_view> {
    if (const auto kept = kept_once.find(field); kept != kept_once.end()) return kept->second;
    const std::optional<std::string_view> kept = parsed._keep_field(field);
    if (kept) kept_once.emplace(field, *kept);
    return kept;
  };
  std::vector<std::string_view> fields;
  std::string folder;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    split_fields(text.substr(start, end - start), fields);
    // The folder and the document, then the copy and each signature's copy as six fields.
    if (fields.size() < 2 + kFileFields || (fields.size() - 2) % kFileFields != 0) return record;
    // Nearly every line names one of two folders, which need no copy of their own.
    if (fields[0].find('\\') == std::string_view::npos) {
      folder = fields[0];
    } else if (std::optional<std::string> unescaped = unescaped_field(fields[0])) {
      folder = std::move(*unescaped);
    } else {
      return record;
    }
    const std::optional<std::string_view> document = keep_once(fields[1]);
    if (!document) return record;
    RecordedCopy copy;
    copy.document = *document;
    for (std::size_t f = 2; f < fields.size(); f += kFileFields) {
      std::optional<RecordedFile> file = file_of(fields, f);
      const std::optional<std::string_view> name = parsed._keep_field(fields[f]);
      const std::optional<std::string_view> source = keep_once(fields[f + 1]);
      if (!file || !name || !source || name->empty()) return record;
      file->name = *name;
      file->source = *source;
      if (f == 2) {
        copy.copy = *file;
      } else {
        copy.signatures.push_back(*file);
      }
    }
    parsed._insert(folder, std::move(copy));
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
    return std::pair(a.first, a.second->name()) < std::pair(b.first, b.second->name());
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
  const auto found = in_folder->second.find(name);
  return found == in_folder->second.end() ? nullptr : &found->second;
}

void CopyRecord::set(std::string_view folder, const RecordedCopy& copy) {
  RecordedCopy kept{
      {texts_.keep(copy.copy.name), texts_.keep(copy.copy.source), copy.copy.written}, texts_.keep(copy.document), {}};
  for (const RecordedFile& signature : copy.signatures) {
    kept.signatures.push_back({texts_.keep(signature.name), texts_.keep(signature.source), signature.written});
  }
  _insert(folder, std::move(kept));
}

void CopyRecord::_insert(std::string_view folder, RecordedCopy copy) {
  auto in_folder = copies_.find(folder);
  if (in_folder == copies_.end()) in_folder = copies_.try_emplace(std::string(folder)).first;
  Folder& copies = in_folder->second;
  const std::string_view name = copy.name();
  const auto [entry, added] = copies.try_emplace(name, std::move(copy));
  if (added) return;
  // The key is the new copy's own name, which may differ from the old one's in letter case.
  auto node = copies.extract(entry);
  node.key() = name;
  node.mapped() = std::move(copy);
  copies.insert(std::move(node));
}

std::optional<std::string_view> CopyRecord::_keep_field(std::string_view field) {
  if (field.find('\\') == std::string_view::npos) return texts_.keep(field);
  const std::optional<std::size_t> size = write_unescaped_field(field, texts_.room(field.size()));
  if (!size) return std::nullopt;
  return texts_.keep_written(*size);
}

std::size_t CopyRecord::size() const {
  std::size_t count = 0;
  for (const auto& [folder, in_folder] : copies_) count += in_folder.size();
  return count;
}

CopyRecord::Copies CopyRecord::copies() const {
  Copies all;
  for (const auto& [folder, in_folder] : copies_) {
    for (const auto& [name, copy] : in_folder) all.emplace_back(folder, &copy);
  }
  return all;
}

}  // namespace morwick
