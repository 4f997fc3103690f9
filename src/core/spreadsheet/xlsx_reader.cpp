/*
 * Reads a workbook package in a single forward pass over each part it needs. The relationships
 * lead from the package to the workbook part and on to the worksheet, shared strings and styles.
 * Styles and shared strings are read before the sheet, because its cells refer to them by index.
 * SheetReader then streams the rows and hands each cell to the TableBuilder that already holds the
 * shared texts, so their ids stay valid for the cells. Structural faults throw SpreadsheetError,
 * while an unreadable number or date is kept as text.
 */
#include "spreadsheet/xlsx_reader.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "spreadsheet/date_time.hpp"
#include "spreadsheet/number_format.hpp"
#include "spreadsheet/ooxml_text.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/table_builder.hpp"
#include "spreadsheet/xml_part_reader.hpp"
#include "spreadsheet/zip_package.hpp"

namespace morwick::spreadsheet {
namespace {

struct Relationship {
  std::string type;
  std::string target;  // resolved to a part name
};

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Keeps the trailing slash, so that a name can be appended directly: "xl/workbook.xml" gives
// "xl/", and a name without a slash gives an empty view. The result points into the argument.
std::string_view folder_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// A relationship target, relative to the source part's folder unless it starts with "/".
std::string resolve_target(std::string_view source_folder, std::string_view target) {
  std::string joined =
      target.starts_with('/') ? std::string(target.substr(1)) : std::string(source_folder) + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Splits at slashes and drops empty and "." segments, while ".." removes the segment before it.
  // From "xl/worksheets/", the target "../styles.xml" becomes "xl/styles.xml". A ".." with nothing
  // left to remove is ignored, so the name cannot climb above the package root.
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string segment = joined.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string resolved;
  for (const std::string& segment : segments) {
    if (!resolved.empty()) resolved.push_back('/');
    resolved += segment;
  }
  return resolved;
}

// Relationships of a part, by id; empty when the package has no relationships part.
std::unordered_map<std::string, Relationship> read_relationships(ZipPackage& package, std::string_view source_part) {
  const std::string folder(folder_of(source_part));
  // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels"; the empty source part, which
  // stands for the package itself, gives "_rels/.rels".
  const std::string name = folder + "_rels/" + std::string(source_part.substr(folder.size())) + ".rels";
  std::unordered_map<std::string, Relationship> relationships;
  if (!package.has_part(name)) return relationships;
  PartStream stream = package.open_part(name);
  XmlPartReader reader(stream);
  while (reader.read()) {
    if (!reader.is_element() || reader.local_name() != "Relationship") continue;
    std::string id, type, target;
    bool external = false;
    reader.for_each_attribute([&](std::string_view attribute, std::string_view value) {
      if (attribute == "Id") id = value;
      if (attribute == "Type") type = value;
      if (attribute == "Target") target = value;
      if (attribute == "TargetMode") external = value == "External";
    });
    // An external target lies outside the package and must not be resolved to a part name. When an
    // id is repeated, emplace keeps the first relationship.
    if (external || id.empty()) continue;
    relationships.emplace(id, Relationship{type, resolve_target(folder, target)});
  }
  return relationships;
}

// Types are matched by their ending because the strict and transitional forms of the format use
// different URI prefixes. The map has no set order, so with several matches any of them may be
// returned. The pointer is valid as long as the map is.
const Relationship* find_by_type(const std::unordered_map<std::string, Relationship>& relationships,
                                 std::string_view type_suffix) {
  for (const auto& [id, relationship] : relationships) {
    if (ends_with(relationship.type, type_suffix)) return &relationship;
  }
  return nullptr;
}

// The worksheet name is not empty once read_workbook_layout returns; the two optional parts may be
// absent from a valid workbook.
struct WorkbookLayout {
  std::string worksheet;
  std::optional<std::string> shared_strings;
  std::optional<std::string> styles;
  bool date1904 = false;
};

WorkbookLayout read_workbook_layout(ZipPackage& package) {
  // The customary name, used when the package relationships name no office document.
  std::string workbook_part = "xl/workbook.xml";
  const auto package_relationships = read_relationships(package, "");
  if (const Relationship* office = find_by_type(package_relationships, "/officeDocument")) {
    workbook_part = office->target;
  }
  if (!package.has_part(workbook_part)) {
    throw SpreadsheetError("это не книга .xlsx: в пакете нет части книги");
  }
  const auto relationships = read_relationships(package, workbook_part);

  WorkbookLayout layout;
  PartStream stream = package.open_part(workbook_part);
  XmlPartReader reader(stream);
  while (reader.read()) {
    if (!reader.is_element()) continue;
    const std::string_view name = reader.local_name();
    if (name == "workbookPr") {
      reader.for_each_attribute([&](std::string_view attribute, std::string_view value) {
        if (attribute == "date1904") layout.date1904 = value == "1" || value == "true";
      });
    } else if (name == "sheet" && layout.worksheet.empty()) {
      std::string id;
      reader.for_each_attribute([&](std::string_view attribute, std::string_view value) {
        if (attribute == "id") id = value;
      });
      // A sheet with an unknown id or another type leaves the worksheet name empty, so the next
      // sheet element is tried; once a worksheet is found, later sheets are passed over.
      const auto found = relationships.find(id);
      // Chart sheets and dialog sheets hold no cells; the first worksheet is meant.
      if (found != relationships.end() && ends_with(found->second.type, "/worksheet")) {
        layout.worksheet = found->second.target;
      }
    }
  }
  if (layout.worksheet.empty()) throw SpreadsheetError("в книге нет рабочего листа");
  if (const Relationship* strings = find_by_type(relationships, "/sharedStrings")) {
    layout.shared_strings = strings->target;
  }
  if (const Relationship* styles = find_by_type(relationships, "/styles")) layout.styles = styles->target;
  return layout;
}

// The whole text must be a decimal number that fits 32 bits: "12" gives 12, while "", "-1", "12a"
// and "4294967296" give nothing.
std::optional<std::uint32_t> parse_index(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The date kind (or number) of every cell format, by its index (the cell's "s").
std::vector<CellKind> read_cell_format_kinds(ZipPackage& package, const std::string& part) {
  std::unordered_map<std::uint32_t, CellKind> custom;
  std::vector<CellKind> kinds;
  PartStream stream = package.open_part(part);
  XmlPartReader reader(stream);
  // The depth of the open cellXfs element, or -1 outside it. The xf elements of cellStyleXfs look
  // the same, and counting them would shift every index that cells use.
  int cell_xfs_depth = -1;
  while (reader.read()) {
    if (reader.is_end_element()) {
      if (reader.depth() == cell_xfs_depth) cell_xfs_depth = -1;
      continue;
    }
    if (!reader.is_element()) continue;
    const std::string_view name = reader.local_name();
    if (name == "numFmt") {
      std::optional<std::uint32_t> id;
      CellKind kind = CellKind::number;
      reader.for_each_attribute([&](std::string_view attribute, std::string_view value) {
        if (attribute == "numFmtId") id = parse_index(value);
        if (attribute == "formatCode") kind = kind_of_format_code(value);
      });
      // Custom formats are collected before they are looked up: the numFmts element precedes
      // cellXfs in a styles part, so each xf can be resolved as soon as it is met.
      if (id) custom[*id] = kind;
    } else if (name == "cellXfs" && !reader.is_empty_element()) {
      // An empty cellXfs has no end element to reset the depth, so it must not set it.
      cell_xfs_depth = reader.depth();
    } else if (name == "xf" && cell_xfs_depth >= 0) {
      std::uint32_t id = 0;
      reader.for_each_attribute([&](std::string_view attribute, std::string_view value) {
        if (attribute == "numFmtId") id = parse_index(value).value_or(0);
      });
      const auto found = custom.find(id);
      // Each xf adds exactly one entry, even when its format id is absent or unreadable (then 0),
      // which keeps the position equal to the cell's style index. A format defined in the workbook
      // wins over the built-in one.
      kinds.push_back(found != custom.end() ? found->second : kind_of_builtin_format(id));
    }
  }
  return kinds;
}

std::vector<TextStore::Id> read_shared_strings(ZipPackage& package, const std::string& part, TableBuilder& builder) {
  std::vector<TextStore::Id> strings;
  PartStream stream = package.open_part(part);
  XmlPartReader reader(stream);
  std::string text;
  while (reader.read()) {
    if (!reader.is_element()) continue;
    const std::string_view name = reader.local_name();
    // The declared count (uniqueCount) is not trusted: the list grows with the items read.
    if (name == "si") {
      text.clear();
      reader.append_string_item_text(text);
      decode_escapes(text);
      // Empty items are stored too, since a cell finds its text by the item's position in this
      // list.
      strings.push_back(builder.store_text(text));
    }
  }
  return strings;
}

// The value of a number cell's text, unless it is none ("nan" and "inf" included).
std::optional<double> parse_number(std::string_view text) {
  double value = 0;
  // Does not depend on the locale and must use up the whole text: "1.5" is a number, while "1,5"
  // stops at the comma and "1e400" is out of range, so both give nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Walks the worksheet once, keeping the current row and column for rows and cells that do not
// state their position. It holds references, so everything passed to the constructor must outlive
// it.
class SheetReader {
 public:
  SheetReader(ZipPackage& package, const WorkbookLayout& layout, TableBuilder& builder,
              const std::vector<TextStore::Id>& shared_strings, const std::vector<CellKind>& format_kinds)
      : package_(package),
        layout_(layout),
        builder_(builder),
        shared_strings_(shared_strings),
        format_kinds_(format_kinds) {}

  void read() {
    PartStream stream = package_.open_part(layout_.worksheet);
    XmlPartReader reader(stream);
    while (reader.read()) {
      if (!reader.is_element()) continue;
      const std::string_view name = reader.local_name();
      if (name == "row") {
        _start_row(reader);
      } else if (name == "c") {
        _read_cell(reader);
      }
    }
  }

 private:
  void _start_row(XmlPartReader& reader) {
    std::optional<std::uint32_t> number;
    reader.for_each_attribute([&](std::string_view attribute, std::string_view value) {
      if (attribute == "r") number = parse_index(value);
    });
    // Row numbers start at 1; zero must be refused here because the unsigned subtraction below
    // would wrap to 4294967295.
    if (number && *number == 0) throw SpreadsheetError("на листе есть строка с номером 0");
    // A row without a number follows the one before it: after row 5, held as 4, it becomes 5, the
    // sixth row. The column goes back to -1 so that a first cell without a reference lands in
    // column 0.
    row_ = number ? *number - 1 : row_ + 1;
    column_ = -1;
  }

  void _read_cell(XmlPartReader& reader) {
    std::string_view type;
    std::string type_buffer;
    std::uint32_t style = 0;
    std::optional<CellPosition> position;
    bool has_reference = false;
    reader.for_each_attribute([&](std::string_view attribute, std::string_view value) {
      if (attribute == "r") {
        has_reference = true;
        position = parse_cell_reference(value);
        if (!position) throw SpreadsheetError("на листе неверная ссылка на ячейку «" + std::string(value) + "»");
      } else if (attribute == "t") {
        type_buffer = value;
      } else if (attribute == "s") {
        style = parse_index(value).value_or(0);
      }
    });
    // The type is compared after the reader has moved on through the cell's children, so it is
    // kept in a string of its own.
    type = type_buffer;
    if (has_reference) {
      // A reference sets the row as well as the column, and later cells without one continue from
      // it: after C7 comes D7.
      row_ = position->row;
      column_ = position->column;
    } else {
      ++column_;
    }
    // Reached by a cell without a reference that comes before any row element. The casts below
    // need both values to be non-negative.
    if (row_ < 0 || column_ < 0) throw SpreadsheetError("на листе есть ячейка вне строки");
    const auto row = static_cast<std::uint32_t>(row_);
    const auto column = static_cast<std::uint32_t>(column_);

    value_.clear();
    bool has_value = false;
    // An empty element has no end element of its own; looking for one would swallow the cells that
    // follow.
    if (!reader.is_empty_element()) {
      const int cell_depth = reader.depth();
      while (reader.read()) {
        if (reader.is_end_element() && reader.depth() == cell_depth) break;
        if (!reader.is_element()) continue;
        const std::string_view child = reader.local_name();
        if (child == "v") {
          reader.append_inner_text(value_);
          has_value = true;
        } else if (child == "is") {
          reader.append_string_item_text(value_);
          has_value = true;
        } else {
          // The subtree is skipped whole, so that a "v" nested in it is not taken for the cell's
          // value.
          reader.skip_element();  // the formula, extensions
        }
      }
    }
    if (!has_value || type == "e") {
      builder_.add_cell(row, column, CellValue::missing());
      return;
    }
    if (type == "s") {
      const std::optional<std::uint32_t> index = parse_index(value_);
      if (!index || *index >= shared_strings_.size()) {
        throw SpreadsheetError("лист ссылается на несуществующую общую строку");
      }
      // Passes the id of the text stored earlier, so cells that repeat a shared string do not
      // store it again.
      builder_.add_stored_text(row, column, shared_strings_[*index]);
    } else if (type == "inlineStr" || type == "str") {
      decode_escapes(value_);
      builder_.add_cell(row, column, CellValue::of_text(value_));
    } else if (type == "b") {
      builder_.add_cell(row, column, CellValue::of_boolean(value_ == "1" || value_ == "true"));
    } else if (type == "d") {
      builder_.add_cell(row, column, _iso_date(value_));
    } else {
      // Takes cells without a type as well as "n" and unknown types.
      builder_.add_cell(row, column, _number(value_, style));
    }
  }

  CellValue _number(std::string_view text, std::uint32_t style) const {
    const std::optional<double> number = parse_number(text);
    if (!number) return CellValue::of_text(text);  // kept as written rather than lost
    // A style beyond the list, or a workbook without styles, leaves a plain number.
    const CellKind kind = style < format_kinds_.size() ? format_kinds_[style] : CellKind::number;
    if (kind != CellKind::number) {
      // A time of day or a duration counts days from no epoch.
      const double days = kind == CellKind::time ? *number : days_from_excel_serial(*number, layout_.date1904);
      // A serial outside the representable range falls through and is kept as a number. For a time
      // the fraction is the value itself: 0.75 is 18:00.
      if (is_representable_day_count(days)) return CellValue::of_date(kind, days);
    }
    return CellValue::of_number(*number);
  }

  static CellValue _iso_date(std::string_view text) {
    const std::optional<double> days = parse_iso_date_time(text);
    if (!days || !is_representable_day_count(*days)) return CellValue::of_text(text);
    if (text.size() == 10) return CellValue::of_date(CellKind::date, *days);
    // A colon at index 2 marks a time without a date, as in "13:45:00", where a date has a digit
    // of its year.
    if (text.size() >= 3 && text[2] == ':') return CellValue::of_date(CellKind::time, *days);
    return CellValue::of_date(CellKind::date_time, *days);
  }

  ZipPackage& package_;
  const WorkbookLayout& layout_;
  TableBuilder& builder_;
  const std::vector<TextStore::Id>& shared_strings_;
  const std::vector<CellKind>& format_kinds_;
  // Both are zero-based and signed 64-bit, to hold -1 for "none yet" as well as every 32-bit
  // index.
  std::int64_t row_ = -1;
  std::int64_t column_ = -1;
  std::string value_;
};

Table read_package(ZipPackage& package) {
  const WorkbookLayout layout = read_workbook_layout(package);
  TableBuilder builder;
  std::vector<CellKind> format_kinds;
  // A styles or shared strings part that is named but absent is tolerated: dates then stay
  // numbers, and only a cell that refers to a shared string makes the reading fail. The worksheet
  // part itself must exist.
  if (layout.styles && package.has_part(*layout.styles)) format_kinds = read_cell_format_kinds(package, *layout.styles);
  std::vector<TextStore::Id> shared_strings;
  if (layout.shared_strings && package.has_part(*layout.shared_strings)) {
    shared_strings = read_shared_strings(package, *layout.shared_strings, builder);
  }
  if (!package.has_part(layout.worksheet)) {
    throw SpreadsheetError("в пакете нет части " + layout.worksheet + " первого листа");
  }
  SheetReader(package, layout, builder, shared_strings, format_kinds).read();
  return builder.finish();
}

}  // namespace

// Both entry points differ only in how the package is opened; the limits are handed to the
// package, which serves all parts read afterwards.
Table read_xlsx_file(const std::filesystem::path& path, const ReaderLimits& limits) {
  ZipPackage package = ZipPackage::open_file(path, limits);
  return read_package(package);
}

Table read_xlsx_memory(const void* data, std::size_t size, const ReaderLimits& limits) {
  ZipPackage package = ZipPackage::open_memory(data, size, limits);
  return read_package(package);
}

}  // namespace morwick::spreadsheet
