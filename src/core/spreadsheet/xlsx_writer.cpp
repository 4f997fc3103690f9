#include "xlsx_writer.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <queue>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "atomic_file.hpp"
#include "c_handles.hpp"
#include "date_time.hpp"
#include "spreadsheet_error.hpp"
#include "table_builder.hpp"
#include "unicode_text.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick::spreadsheet {
namespace {

// Texts at least this long go to the shared strings when they are stored texts.
constexpr std::size_t kSharedTextMinimum = 256;

// zlib's fastest level: the sheet is mostly digits and markup, which it packs nearly as
// well as the default level at a fraction of the time.
constexpr zip_uint32_t kCompressionLevel = 1;

// Cell formats by their index in styles.xml.
enum Style : int { kPlain = 0, kBold = 1, kDate = 2, kDateTime = 3, kTime = 4 };

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The longest start of text that fits a cell, cut between characters.
std::string_view fit_cell(std::string_view text) {
  if (text.size() <= kMaxCellUnits) return text;
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t needed = length == 4 ? 2 : 1;
    if (units + needed > kMaxCellUnits || pos + length > text.size()) break;
    units += needed;
    pos += length;
  }
  return text.substr(0, pos);
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void append_escape(std::string& out, unsigned code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "_x%04X_", code);
  out += buffer;
}

// Appends text as the content of a <t> element: markup characters as entities,
// characters XML cannot carry as _xHHHH_ escapes (which spreadsheet applications decode),
// and an underscore that would start such an escape escaped itself.
void append_cell_text(std::string& out, std::string_view text) {
  const std::string repaired = is_valid_utf8(text) ? std::string() : make_valid_utf8(text);
  if (!repaired.empty()) text = repaired;
  text = fit_cell(text);
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      append_escape(out, byte);
    } else if (c == '_' && pos + 6 < text.size() && text[pos + 1] == 'x' && is_hex_digit(text[pos + 2]) &&
               is_hex_digit(text[pos + 3]) && is_hex_digit(text[pos + 4]) && is_hex_digit(text[pos + 5]) &&
               text[pos + 6] == '_') {
      append_escape(out, '_');
    } else if (byte == 0xEF && pos + 2 < text.size() && text[pos + 1] == '\xBF' &&
               (text[pos + 2] == '\xBE' || text[pos + 2] == '\xBF')) {
      append_escape(out, text[pos + 2] == '\xBE' ? 0xFFFEu : 0xFFFFu);  // noncharacters XML refuses
      pos += 2;
    } else {
      out += c;
    }
  }
}

bool needs_preserved_space(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !text.empty() && (is_space(text.front()) || is_space(text.back()));
}

void append_reference(std::string& out, std::size_t row, std::size_t column) {
  char letters[4];
  std::size_t count = 0;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) letters[count++] = static_cast<char>('A' + (n - 1) % 26);
  while (count > 0) out += letters[--count];
  out += std::to_string(row + 1);
}

void append_number(std::string& out, double number) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, end);
}

[[noreturn]] void throw_write_failure(int error, const fs::path& target) {
  throw fs::filesystem_error("книга не записана", target, std::error_code(error, std::generic_category()));
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A part written to an unnamed temporary file through a large buffer.
class TemporaryPart {
 public:
  explicit TemporaryPart(const fs::path& target) : target_(target), file_(std::tmpfile()) {
    if (!file_) throw_write_failure(errno, target_);
  }

  std::string& buffer() { return buffer_; }
  void flush_if_full() {
    if (buffer_.size() >= (1u << 20)) flush();
  }
  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) {
      throw_write_failure(errno, target_);
    }
    buffer_.clear();
  }
  // Flushed and rewound, for the package to read; the package owns the file afterwards.
  std::FILE* finish() {
    flush();
    if (std::fflush(file_.get()) != 0) throw_write_failure(errno, target_);
    std::rewind(file_.get());
    return file_.release();
  }

 private:
  fs::path target_;
  FilePtr file_;
  std::string buffer_;
};

class SheetWriter {
 public:
  SheetWriter(const Table& table, TemporaryPart& sheet) : table_(table), sheet_(sheet) {}

  void write() {
    std::string& out = sheet_.buffer();
    out += kXmlDeclaration;
    out += "<worksheet xmlns=\"";
    out += kMainNamespace;
    out += "\"><sheetData>";
    _start_row(0);
    for (std::size_t column = 0; column < table_.column_count(); ++column) {
      _cell(0, column, table_.label(column), kBold, TextStore::kEmpty);
    }
    _write_data_rows();
    if (open_row_) out += "</row>";
    out += "</sheetData></worksheet>";
  }

  // The long texts in the order of their indexes.
  const std::vector<TextStore::Id>& shared_texts() const { return shared_texts_; }

 private:
  void _start_row(std::size_t row) {
    std::string& out = sheet_.buffer();
    if (open_row_ && row == current_row_) return;
    if (open_row_) out += "</row>";
    sheet_.flush_if_full();
    out += "<row r=\"";
    out += std::to_string(row + 1);
    out += "\">";
    open_row_ = true;
    current_row_ = row;
  }

  // text_id names the stored text of a text value (kEmpty for a label, which is never shared).
  void _cell(std::size_t row, std::size_t column, const CellValue& value, Style text_style, TextStore::Id text_id) {
    if (value.kind == CellKind::missing || (value.kind == CellKind::text && value.text.empty())) return;
    _start_row(row);
    std::string& out = sheet_.buffer();
    out += "<c r=\"";
    append_reference(out, row, column);
    out += '"';
    Style style = text_style;
    double number = value.number;
    switch (value.kind) {
      case CellKind::date:
        style = kDate;
        number = excel_serial_from_days(value.number);
        break;
      case CellKind::date_time:
        style = kDateTime;
        number = excel_serial_from_days(value.number);
        break;
      case CellKind::time:
        style = kTime;
        break;
      default:
        break;
    }
    if (style != kPlain) {
      out += " s=\"";
      out += std::to_string(static_cast<int>(style));
      out += '"';
    }
    switch (value.kind) {
      case CellKind::text:
        if (text_id != TextStore::kEmpty && value.text.size() >= kSharedTextMinimum) {
          out += " t=\"s\"><v>";
          out += std::to_string(_shared_index(text_id));
          out += "</v></c>";
        } else {
          out += needs_preserved_space(value.text) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                                   : " t=\"inlineStr\"><is><t>";
          append_cell_text(out, value.text);
          out += "</t></is></c>";
        }
        return;
      case CellKind::boolean:
        out += value.number != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
        return;
      default:
        out += "><v>";
        append_number(out, number);
        out += "</v></c>";
        return;
    }
  }

  std::size_t _shared_index(TextStore::Id id) {
    const auto [place, added] = shared_index_.emplace(id, shared_texts_.size());
    if (added) shared_texts_.push_back(id);
    return place->second;
  }

  void _entry(std::size_t row, std::size_t column, std::size_t entry) {
    const Column& cells = table_.column(column);
    const TextStore::Id id = cells.kind_of(entry) == CellKind::text ? cells.payload_of(entry) : TextStore::kEmpty;
    _cell(row + 1, column, table_.value_of(cells, entry), kPlain, id);
  }

  // Rows must be written in order, and a sparse column must not cost a visit per row:
  // the columns' next cells wait in a queue by position.
  void _write_sparse_data_rows() {
    struct Next {
      std::size_t row;
      std::size_t column;
      std::size_t entry;
      bool operator>(const Next& other) const { return row != other.row ? row > other.row : column > other.column; }
    };
    std::priority_queue<Next, std::vector<Next>, std::greater<>> queue;
    auto push_from = [&](std::size_t column, std::size_t entry) {
      const Column& cells = table_.column(column);
      while (entry < cells.entry_count() && cells.kind_of(entry) == CellKind::missing) ++entry;
      if (entry < cells.entry_count() && cells.row_of(entry) < table_.row_count()) {
        queue.push({cells.row_of(entry), column, entry});
      }
    };
    for (std::size_t column = 0; column < table_.column_count(); ++column) push_from(column, 0);
    while (!queue.empty()) {
      const Next next = queue.top();
      queue.pop();
      _entry(next.row, next.column, next.entry);
      push_from(next.column, next.entry + 1);
    }
  }

  void _write_data_rows() {
    for (std::size_t column = 0; column < table_.column_count(); ++column) {
      if (table_.column(column).is_sparse()) {
        _write_sparse_data_rows();
        return;
      }
    }
    // Every column dense: entry i is row i, rows past a column's end are missing.
    for (std::size_t row = 0; row < table_.row_count(); ++row) {
      for (std::size_t column = 0; column < table_.column_count(); ++column) {
        const Column& cells = table_.column(column);
        if (row < cells.entry_count() && cells.kind_of(row) != CellKind::missing) _entry(row, column, row);
      }
    }
  }

  const Table& table_;
  TemporaryPart& sheet_;
  bool open_row_ = false;
  std::size_t current_row_ = 0;
  std::unordered_map<TextStore::Id, std::size_t> shared_index_;
  std::vector<TextStore::Id> shared_texts_;
};

void write_shared_strings(const Table& table, const std::vector<TextStore::Id>& texts, TemporaryPart& part) {
  std::string& out = part.buffer();
  out += kXmlDeclaration;
  out += "<sst xmlns=\"";
  out += kMainNamespace;
  out += "\" count=\"" + std::to_string(texts.size()) + "\" uniqueCount=\"" + std::to_string(texts.size()) + "\">";
  for (const TextStore::Id id : texts) {
    const std::string_view text = table.stored_text(id);
    out += needs_preserved_space(text) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    append_cell_text(out, text);
    out += "</t></si>";
    part.flush_if_full();
  }
  out += "</sst>";
}

std::string content_types(bool with_shared_strings) {
  std::string xml(kXmlDeclaration);
  xml +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  if (with_shared_strings) {
    xml +=
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  }
  return xml + "</Types>";
}

std::string package_relationships() {
  return std::string(kXmlDeclaration) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
         std::string(kRelationshipTypes) + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
}

std::string workbook_relationships(bool with_shared_strings) {
  const std::string types(kRelationshipTypes);
  std::string xml = std::string(kXmlDeclaration) +
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" +
                    types + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + types +
                    "/styles\" Target=\"styles.xml\"/>";
  if (with_shared_strings) {
    xml += "<Relationship Id=\"rId3\" Type=\"" + types + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  }
  return xml + "</Relationships>";
}

std::string workbook_xml() {
  return std::string(kXmlDeclaration) + "<workbook xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" +
         std::string(kRelationshipTypes) +
         "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// The styles, in the order of Style.
std::string styles_xml() {
  return std::string(kXmlDeclaration) + "<styleSheet xmlns=\"" + std::string(kMainNamespace) +
         "\">"
         "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
         "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/><numFmt numFmtId=\"166\" "
         "formatCode=\"hh:mm:ss\"/>"
         "</numFmts>"
         "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
         "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
         "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

// The package being assembled; parts are compressed when it is closed.
class PackageWriter {
 public:
  explicit PackageWriter(const fs::path& path) {
    int code = 0;
    archive_.reset(zip_open(path_to_utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive_) throw SpreadsheetError("не удаётся создать пакет книги (код libzip " + std::to_string(code) + ")");
  }

  void add(const char* name, std::string content) {
    texts_.push_back(std::make_unique<std::string>(std::move(content)));
    _add(name, zip_source_buffer(archive_.get(), texts_.back()->data(), texts_.back()->size(), 0));
  }
  // The package owns the file from here on, also when adding it fails.
  void add(const char* name, std::FILE* file) {
    zip_source_t* source = zip_source_filep(archive_.get(), file, 0, -1);
    if (source == nullptr) std::fclose(file);
    _add(name, source);
  }

  void close(const fs::path& target) {
    if (zip_close(archive_.get()) != 0) {
      const int system_error = zip_error_code_system(zip_get_error(archive_.get()));
      if (system_error != 0 && zip_error_system_type(zip_get_error(archive_.get())) == ZIP_ET_SYS) {
        throw_write_failure(system_error, target);
      }
      throw SpreadsheetError("пакет книги не записан: " + std::string(zip_strerror(archive_.get())));
    }
    archive_.release();  // closed: nothing left to discard
  }

 private:
  void _add(const char* name, zip_source_t* source) {
    if (source == nullptr) throw SpreadsheetError(std::string("не удаётся добавить в книгу часть ") + name);
    const zip_int64_t index = zip_file_add(archive_.get(), name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      throw SpreadsheetError(std::string("не удаётся добавить в книгу часть ") + name);
    }
    zip_set_file_compression(archive_.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kCompressionLevel);
  }

  ZipArchivePtr archive_;
  std::vector<std::unique_ptr<std::string>> texts_;  // the buffers must live until close
};

}  // namespace

void write_xlsx_file(const Table& table, const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    throw fs::filesystem_error("книга не записана", target, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  if (table.row_count() + 1 > kMaxSheetRows || table.column_count() > kMaxSheetColumns) {
    throw SpreadsheetError("в таблице больше строк или колонок, чем вмещает лист книги");
  }
  throw_if_read_only(target);

  TemporaryPart sheet(target);
  SheetWriter sheet_writer(table, sheet);
  sheet_writer.write();
  const bool with_shared_strings = !sheet_writer.shared_texts().empty();

  TemporarySibling temporary(target);
  PackageWriter package(temporary.path());
  package.add("[Content_Types].xml", content_types(with_shared_strings));
  package.add("_rels/.rels", package_relationships());
  package.add("xl/workbook.xml", workbook_xml());
  package.add("xl/_rels/workbook.xml.rels", workbook_relationships(with_shared_strings));
  package.add("xl/styles.xml", styles_xml());
  package.add("xl/worksheets/sheet1.xml", sheet.finish());
  if (with_shared_strings) {
    TemporaryPart strings(target);
    write_shared_strings(table, sheet_writer.shared_texts(), strings);
    package.add("xl/sharedStrings.xml", strings.finish());
  }
  package.close(temporary.path());
  temporary.commit();
}

}  // namespace morwick::spreadsheet
