#include "copies/copy_record.hpp"

#include <algorithm>
#include <charconv>
#include <exception>
#include <fstream>
#include <optional>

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

class CopyRecord::LineReader {
 public:
  explicit LineReader(CopyRecord& record) : record_(record) {}

  // Reads the whole lines at the start of text into the record: the bytes they take, or
  // std::nullopt for a line that is not one of a record.
  std::optional<std::size_t> read_lines(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
      if (!_read_line(text.substr(start, end - start))) return std::nullopt;
    }
    return start;
  }
  // Whether the record began as one: its first line is this kind's.
  bool began() const { return began_; }

 private:
  bool _read_line(std::string_view line) {
    if (!began_) {
      began_ = line == kFirstLine;
      return began_;
    }
    split_fields(line, fields_);
    // The folder and the document, then the copy and each signature's copy as six fields.
    if (fields_.size() < 2 + kFileFields || (fields_.size() - 2) % kFileFields != 0) return false;
    // Nearly every line names one of two folders, which need no copy of their own.
    if (fields_[0].find('\\') == std::string_view::npos) {
      folder_ = fields_[0];
    } else if (std::optional<std::string> unescaped = unescaped_field(fields_[0])) {
      folder_ = std::move(*unescaped);
    } else {
      return false;
    }
    const std::optional<std::string_view> document = _keep_once(fields_[1]);
    if (!document) return false;
    RecordedCopy copy;
    copy.document = *document;
    for (std::size_t f = 2; f < fields_.size(); f += kFileFields) {
      std::optional<RecordedFile> file = file_of(fields_, f);
      const std::optional<std::string_view> name = record_._keep_field(fields_[f]);
      const std::optional<std::string_view> source = _keep_once(fields_[f + 1]);
      if (!file || !name || !source || name->empty()) return false;
      file->name = *name;
      file->source = *source;
      if (f == 2) {
        copy.copy = *file;
      } else {
        copy.signatures.push_back(*file);
      }
    }
    record_._insert(folder_, std::move(copy));
    return true;
  }

  // A document's place and sources stand on the line of each of its copies: each is kept once.
  // (A field with escapes, which is rare, is kept each time.)
  std::optional<std::string_view> _keep_once(std::string_view field) {
    if (field.find('\\') != std::string_view::npos) return record_._keep_field(field);
    const auto text_at = [this](std::size_t place) { return kept_once_[place]; };
    if (const std::optional<std::size_t> kept = kept_once_index_.find(field, text_at)) return kept_once_[*kept];
    kept_once_.push_back(record_.texts_.keep(field));
    kept_once_index_.add(field, kept_once_.size() - 1, text_at);
    return kept_once_.back();
  }

  CopyRecord& record_;
  bool began_ = false;
  std::vector<std::string_view> fields_;  // of the line read, as they stand
  std::string folder_;                    // of the line read
  std::vector<std::string_view> kept_once_;
  TextIndex kept_once_index_;
};

CopyRecord CopyRecord::read(const fs::path& results_directory) {
  const fs::path path = results_directory / path_from_utf8(kCopyRecordName);
  CopyRecord damaged;
  damaged.state_ = State::damaged;
  try {
    if (!exists_following_links(path)) return CopyRecord();
    std::ifstream file(system_path(path), std::ios::binary | std::ios::ate);
    if (!file) return damaged;
    const auto size = static_cast<std::size_t>(file.tellg());
    file.seekg(0);
    // Read a megabyte or so at a time: the entries keep their texts, not the record's.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    CopyRecord record;
    LineReader reader(record);
    std::string text;  // the line not yet whole, then the next piece
    for (std::size_t left = size; left > 0;) {
      const std::size_t pending = text.size();
      const std::size_t piece = std::min(left, kPiece);
      text.resize(pending + piece);
      file.read(text.data() + pending, static_cast<std::streamsize>(piece));
      if (!file) return damaged;
      left -= piece;
      const std::optional<std::size_t> read = reader.read_lines(text);
      if (!read) return damaged;
      text.erase(0, *read);
    }
    // Written whole or not at all (through a temporary name): a record without its last line
    // break, or without its first line, was not written by a run. A file that changed size while
    // read does not end where its record should.
    if (!text.empty() || !reader.began() || file.peek() != std::char_traits<char>::eof()) return damaged;
    record.state_ = State::read;
    return record;
  } catch (const std::exception&) {
    return damaged;
  }
}

CopyRecord CopyRecord::parse(std::string_view text) {
  CopyRecord record;
  LineReader reader(record);
  const std::optional<std::size_t> read = reader.read_lines(text);
  // As read() tells a record whole.
  if (!read || *read != text.size() || !reader.began()) {
    CopyRecord damaged;
    damaged.state_ = State::damaged;
    return damaged;
  }
  record.state_ = State::read;
  return record;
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

const RecordedCopy* CopyRecord::Folder::find(std::string_view name) const {
  const std::optional<std::size_t> found = index.find_hashed(
      CaselessHash{}(name), [&](std::size_t entry) { return CaselessEqual{}(entries[entry].name(), name); });
  return found ? &entries[*found] : nullptr;
}

const RecordedCopy* CopyRecord::find(std::string_view folder, std::string_view name) const {
  const auto in_folder = copies_.find(folder);
  return in_folder == copies_.end() ? nullptr : in_folder->second.find(name);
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
  const std::size_t hash = CaselessHash{}(copy.name());
  // The index finds an entry by its own name: the new copy's, which may differ from the old
  // one's in letter case.
  const auto same_name = [&](std::size_t entry) { return CaselessEqual{}(copies.entries[entry].name(), copy.name()); };
  if (const std::optional<std::size_t> entry = copies.index.find_hashed(hash, same_name)) {
    copies.entries[*entry] = std::move(copy);
    return;
  }
  copies.entries.push_back(std::move(copy));
  copies.hashes.push_back(hash);
  copies.index.add_hashed(hash, copies.entries.size() - 1, [&](std::size_t entry) { return copies.hashes[entry]; });
}

std::optional<std::string_view> CopyRecord::_keep_field(std::string_view field) {
  if (field.find('\\') == std::string_view::npos) return texts_.keep(field);
  const std::optional<std::size_t> size = write_unescaped_field(field, texts_.room(field.size()));
  if (!size) return std::nullopt;
  return texts_.keep_written(*size);
}

std::size_t CopyRecord::size() const {
  std::size_t count = 0;
  for (const auto& [folder, in_folder] : copies_) count += in_folder.entries.size();
  return count;
}

CopyRecord::Copies CopyRecord::copies() const {
  Copies all;
  for (const auto& [folder, in_folder] : copies_) {
    for (const RecordedCopy& copy : in_folder.entries) all.emplace_back(folder, &copy);
  }
  return all;
}

}  // namespace morwick
