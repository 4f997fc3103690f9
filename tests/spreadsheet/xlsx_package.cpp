/*
 * Builds .xlsx packages for tests from strings of XML, and turns tables into text that a test can
 * compare. workbook_parts lays out a one-sheet workbook around a worksheet string, and a caller
 * may swap, drop or add parts before write_zip or make_zip packs them. write_list goes the whole
 * way from cell values to a file by the same steps, while describe_table starts from a finished
 * table. Markup given to worksheet_xml and workbook_parts goes in unchanged, so a test can make
 * broken XML on purpose; write_list escapes its texts.
 */
#include "xlsx_package.hpp"

#include <zip.h>

#include <memory>
#include <stdexcept>

#include "platform/utf8_path.hpp"
#include "support/temp_dir.hpp"

namespace morwick::testing {
namespace {

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again. The bytes of multi-byte UTF-8 characters match no case and are copied as they are.
std::string escape_xml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      // XML turns a raw carriage return into a line feed; spreadsheets store it escaped.
      case '\r':
        out += "_x000D_";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Takes a zero-based column and counts in base 26 without a zero digit, hence the step up to
// one-based and the minus one in each round. Column 27 becomes 28: 27 % 26 = 1 gives B, 27 / 26
// leaves 1, which puts A in front, so AB.
std::string column_letters(std::size_t column) {
  std::string letters;
  ++column;
  while (column > 0) {
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    column = (column - 1) / 26;
  }
  return letters;
}

// Quotes and prefixes keep apart values that would read alike: the text 5 gives "5", the number 5
// gives 5. Text is not escaped, so a quote or line break inside a cell appears raw.
std::string describe_cell(const spreadsheet::CellValue& value) {
  using spreadsheet::CellKind;
  switch (value.kind) {
    case CellKind::missing:
      return "-";
    case CellKind::text:
      return "\"" + std::string(value.text) + "\"";
    case CellKind::date:
      return "d:" + spreadsheet::text_form(value);
    case CellKind::date_time:
      return "dt:" + spreadsheet::text_form(value);
    case CellKind::time:
      return "t:" + spreadsheet::text_form(value);
    default:
      return spreadsheet::text_form(value);
  }
}

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<PackagePart>& parts) {
  int error = 0;
  zip_t* archive = zip_open(path_to_utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create test zip");
  for (const PackagePart& part : parts) {
    // The last argument, 0, leaves the buffer with the caller: libzip reads part.content only in
    // zip_close, so the parts must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
    // Without ZIP_FL_OVERWRITE a name already in the archive is refused, so duplicate parts end in
    // the throw. An added source belongs to the archive; a refused one is still ours to free, and
    // zip_source_free accepts null.
    if (source == nullptr || zip_file_add(archive, part.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("cannot add " + part.name + " to test zip");
    }
  }
  // Compressing and writing happen in zip_close. When it fails the archive stays open, so it must
  // still be discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write test zip");
  }
}

std::string make_zip(const std::vector<PackagePart>& parts) {
  TempDir scratch;
  const std::filesystem::path path = scratch.path() / "package.zip";
  write_zip(path, parts);
  return read_file(path);
}

std::string worksheet_xml(std::string_view sheet_data, std::string_view before_sheet_data) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)") +
         std::string(before_sheet_data) + "<sheetData>" + std::string(sheet_data) + "</sheetData></worksheet>";
}

// The first five parts have a fixed order: the reader tests replace parts[2], the workbook, and
// parts[3], its relationships, by index. The id rId1 in the workbook must match the worksheet's
// relationship.
std::vector<PackagePart> workbook_parts(const std::string& worksheet, const std::optional<std::string>& shared_strings,
                                        const std::optional<std::string>& styles) {
  const std::string relationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::string workbook_relationships =
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type=")" +
      relationship + R"(worksheet" Target="worksheets/sheet1.xml"/>)";
  // The ids rId2 and rId3 appear only together with their part, so no relationship points at an
  // absent one.
  if (shared_strings) {
    workbook_relationships +=
        R"(<Relationship Id="rId2" Type=")" + relationship + R"(sharedStrings" Target="sharedStrings.xml"/>)";
  }
  if (styles) {
    workbook_relationships += R"(<Relationship Id="rId3" Type=")" + relationship + R"(styles" Target="styles.xml"/>)";
  }
  workbook_relationships += "</Relationships>";
  std::vector<PackagePart> parts = {
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
      {"_rels/.rels",
       R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type=")" +
           relationship + R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml",
       R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
       R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
       R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", workbook_relationships},
      {"xl/worksheets/sheet1.xml", worksheet},
  };
  if (shared_strings) parts.push_back({"xl/sharedStrings.xml", *shared_strings});
  if (styles) parts.push_back({"xl/styles.xml", *styles});
  return parts;
}

void write_list(const std::filesystem::path& path, const ListRows& rows) {
  std::string sheet_data;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::string row_number = std::to_string(row + 1);
    sheet_data += "<row r=\"" + row_number + "\">";
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      const std::string reference = column_letters(column) + row_number;
      const ListCell& cell = rows[row][column];
      // A missing cell writes no element; the explicit references of its neighbours keep them in
      // their own columns.
      if (const auto* text = std::get_if<std::string>(&cell)) {
        sheet_data += "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escape_xml(*text) +
                      "</t></is></c>";
      } else if (const auto* number = std::get_if<double>(&cell)) {
        // std::to_string writes six decimals, so 612.5 becomes 612.500000 and finer digits are
        // lost.
        sheet_data += "<c r=\"" + reference + "\"><v>" + std::to_string(*number) + "</v></c>";
      }
    }
    sheet_data += "</row>";
  }
  write_zip(path, workbook_parts(worksheet_xml(sheet_data)));
}

std::string describe_table(const spreadsheet::Table& table) {
  std::string out;
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    if (column > 0) out += " | ";
    out += describe_cell(table.label(column));
  }
  // The label line comes even when the table has no rows, and each line ends in a line feed, so
  // expected strings need the final one too.
  out += "\n";
  for (std::size_t row = 0; row < table.row_count(); ++row) {
    for (std::size_t column = 0; column < table.column_count(); ++column) {
      if (column > 0) out += " | ";
      out += describe_cell(table.cell(row, column));
    }
    out += "\n";
  }
  return out;
}

}  // namespace morwick::testing
