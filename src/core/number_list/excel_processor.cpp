#include "number_list/excel_processor.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <unordered_map>

#include "number_list/adjacent_numbers_text.hpp"
#include "platform/diagnostics.hpp"
#include "platform/failure_reason.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/workbook_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "text/cadastral_number.hpp"
#include "text/russian_count.hpp"
#include "text/text_index.hpp"
#include "text/unicode_text.hpp"

namespace fs = std::filesystem;

namespace morwick {

using spreadsheet::CellKind;
using spreadsheet::CellValue;
using spreadsheet::Table;
using spreadsheet::TextStore;

namespace {

#ifdef _WIN32
// A Windows path may use either slash; elsewhere a backslash is an ordinary character of a file
// name and must not end a folder.
constexpr std::string_view kPathSeparators = "\\/";
#else
constexpr std::string_view kPathSeparators = "/";
#endif

// Labels that name the numbers themselves; only when no label does, any keyword counts.
constexpr std::array<std::string_view, 2> kCadastralKeywords = {"кадастр", "cadastral"};
constexpr std::array<std::string_view, 6> kKeywords = {"кадастр", "номер", "cadastral", "number", "кн", "cad"};
constexpr std::size_t kSampleSize = 5;
// How far below a title row its header is looked for (a subtitle, blank rows between).
constexpr std::size_t kRowsBelowTitle = 10;

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& keywords) {
  return std::any_of(keywords.begin(), keywords.end(),
                     [&](std::string_view keyword) { return text.find(keyword) != std::string_view::npos; });
}

// The text form of a value, without a copy for text cells.
std::string_view text_form_of(const CellValue& value, std::string& buffer) {
  if (value.kind == CellKind::text) return value.text;
  // The returned view may point into buffer and then lasts only until the next call with the same
  // buffer, so a caller that keeps the text has to copy it.
  buffer.clear();
  spreadsheet::append_text_form(value, buffer);
  return buffer;
}

// The comparison is exact, case included: a user's label that merely contains one of these texts
// stays a candidate.
bool is_added_label(std::string_view label) {
  return label == ExcelProcessor::kFoundFilesLabel || label == ExcelProcessor::kAdjacentNumbersLabel ||
         label == ExcelProcessor::kBlockLabel;
}

// What the rows of one file share: the file's name and its numbers' texts, each stored
// in the table once.
// A passed-over cell's text is shown up to this many characters.
constexpr std::size_t kPassedOverTextCharacters = 100;

// The text cut after characters code points, with "…" for the rest.
std::string shortened_text(std::string_view text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A code point starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == characters) return std::string(text.substr(0, i)) + "…";
  }
  return std::string(text);
}

// A column as spreadsheet applications letter it: A, ..., Z, AA, ...
std::string column_letters(std::uint32_t column) {
  std::string letters;
  for (std::uint64_t n = std::uint64_t{column} + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

// The numbers of each file of a number-to-file map, for the few files that rows of the list
// match out of the many a run found: the files in an index, each one's numbers chained through
// their places, rather than a list (and a node) for each file.
class NumbersByFile {
  struct File {
    std::string_view path;
    std::size_t last_number;  // in numbers_, or kNone
  };
  std::vector<File> files_;
  auto _path_at() const {
    return [this](std::size_t file) { return files_[file].path; };
  }

 public:
  explicit NumbersByFile(const CadastralToFileViews& map) {
    numbers_.reserve(map.size());
    previous_.reserve(map.size());
    std::string_view last_path;  // a document's numbers come one after another: its path is
    std::size_t last_file = 0;   // then the very same text, and is not looked up again
    for (const auto& [number, path] : map) {
      std::size_t file = last_file;
      if (files_.empty() || path.data() != last_path.data() || path.size() != last_path.size()) {
        file = files_.size();
        if (index_.add_if_absent(path, file, _path_at())) {
          files_.push_back({path, kNone});
        } else {
          file = *index_.find(path, _path_at());
        }
      }
      previous_.push_back(files_[file].last_number);
      files_[file].last_number = numbers_.size();
      numbers_.push_back(number);
      last_path = path;
      last_file = file;
    }
  }

  // The numbers of the file at path, in no particular order.
  std::vector<std::string_view> numbers_of(std::string_view path) const {
    std::vector<std::string_view> numbers;
    const std::optional<std::size_t> file = index_.find(path, _path_at());
    if (!file) return numbers;
    for (std::size_t k = files_[*file].last_number; k != kNone; k = previous_[k]) numbers.push_back(numbers_[k]);
    return numbers;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  TextIndex index_;  // of files_' paths
  std::vector<std::string_view> numbers_;
  std::vector<std::size_t> previous_;  // for each of numbers_, the one before it of its file, or kNone
};

// What the rows of one file share: the file's name and its numbers' texts, each stored
// in the table once.
struct FileTexts {
  TextStore::Id name;
  AdjacentNumbersText adjacent;
  // Each slot is filled on first use, so a number listed in several rows reuses one stored text.
  std::vector<std::optional<TextStore::Id>> adjacent_ids;  // by the number's index
  // Serves the rows whose number lies beyond the cut, which would otherwise each store the same
  // long text.
  std::optional<TextStore::Id> shared_adjacent_id;
};

}  // namespace

ExcelProcessor::ExcelProcessor(std::string excel_file_path)
    : excel_file_path_(path_from_utf8(excel_file_path).make_preferred()) {}

bool ExcelProcessor::load_excel_file() {
  load_problem_.reset();
  try {
    std::error_code status_error;
    if (!fs::exists(system_path(excel_file_path_), status_error)) {
      const bool absent = !status_error || status_error == std::errc::no_such_file_or_directory ||
                          status_error == std::errc::not_a_directory;
      if (!absent) throw fs::filesystem_error("список недоступен", excel_file_path_, status_error);
      write_diagnostic("Excel файл " + path_to_utf8(excel_file_path_) + " не найден");
      load_problem_ = "файл не найден";
      return false;
    }
    df_ = spreadsheet::read_first_worksheet(excel_file_path_);
    header_row_ = _find_header_row();
    cadastral_column_ = _find_cadastral_column();
    if (cadastral_column_) {
      _extract_cadastral_numbers();
      write_diagnostic(
          "Загружено " +
          count_with_word(cadastral_numbers_.size(), "кадастровый номер", "кадастровых номера", "кадастровых номеров") +
          " из Excel");
      if (cadastral_numbers_.empty()) {
        load_problem_ =
            "в колонке «" + cadastral_column_title().value_or("") + "» нет кадастровых номеров вида 21:04:0501002:37";
      }
      return true;
    }
    write_diagnostic("Не найдена колонка с кадастровыми номерами в Excel файле");
    load_problem_ = "на первом листе нет колонки с кадастровыми номерами вида 21:04:0501002:37";
    return false;
  } catch (const std::exception& failure) {
    write_diagnostic("Ошибка при загрузке Excel файла: " + describe_failure(failure));
    load_problem_ = "файл не прочитан: " + failure_reason(failure);
    return false;
  }
}

std::optional<std::size_t> ExcelProcessor::_find_header_row() const {
  const Table& table = *df_;
  if (table.column_count() == 0) return std::nullopt;
  std::string buffer;
  std::size_t title_cells = 0;
  bool title_keyword = false;
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    const CellValue label = table.label(column);
    if (label.is_missing()) continue;
    ++title_cells;
    if (label.kind != CellKind::text || _is_cadastral_number_format(trim_white_space(label.text))) return std::nullopt;
    title_keyword = contains_any(to_lower_unicode(label.text), kKeywords);
  }
  if (title_cells != 1) return std::nullopt;
  // In a list of one column the header is one cell too: it holds the keyword, its title none.
  const bool one_column = table.column_count() == 1;
  if (one_column && title_keyword) return std::nullopt;
  for (std::size_t row = 0; row < std::min(table.row_count(), kRowsBelowTitle); ++row) {
    std::size_t cells = 0;
    bool keyword = false;
    bool number = false;
    for (std::size_t column = 0; column < table.column_count(); ++column) {
      const std::string_view text = trim_white_space(text_form_of(table.cell(row, column), buffer));
      if (text.empty()) continue;
      ++cells;
      keyword = keyword || contains_any(to_lower_unicode(text), kKeywords);
      // A header holds names, not numbers (nor a cell such as "КН 21:04:0501000:5").
      number = number || text.find(':') != std::string_view::npos;
    }
    if (cells >= (one_column ? 1 : 2)) return keyword && !number ? std::optional<std::size_t>(row) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> ExcelProcessor::_header_row_below_title(std::size_t column) const {
  if (header_row_) return header_row_;
  if (!cadastral_column_ || !cadastral_column_->starts_with(spreadsheet::kUnnamedLabelPrefix)) return std::nullopt;
  std::optional<std::size_t> header_row;
  std::string buffer;
  df_->for_each_value(column, [&](std::size_t row, const CellValue& value) {
    const std::string_view text = trim_white_space(text_form_of(value, buffer));
    if (!text.empty() && !_is_cadastral_number_format(text)) header_row = row;
    return !header_row;
  });
  return header_row;
}

std::string ExcelProcessor::_label_of(std::size_t column) const {
  if (!header_row_) return df_->label_text(column);
  std::string buffer;
  return std::string(trim_white_space(text_form_of(df_->cell(*header_row_, column), buffer)));
}

std::optional<std::string> ExcelProcessor::cadastral_column_title() const {
  if (!df_ || !cadastral_column_) return cadastral_column_;
  const std::optional<std::size_t> column = df_->find_column(*cadastral_column_);
  if (!column) return cadastral_column_;
  const std::optional<std::size_t> header_row = _header_row_below_title(*column);
  if (!header_row) return cadastral_column_;
  std::string buffer;
  return std::string(trim_white_space(text_form_of(df_->cell(*header_row, *column), buffer)));
}

// Dereferences df_ unchecked, so the caller must have a table. The walk ends at the first match,
// and found therefore stays true only if some value matched.
bool ExcelProcessor::_holds_numbers(std::size_t column) const {
  bool found = false;
  std::string buffer;
  df_->for_each_value(column, [&](std::size_t, const CellValue& value) {
    found = _is_cadastral_number_format(trim_white_space(text_form_of(value, buffer)));
    return !found;
  });
  return found;
}

std::optional<std::string> ExcelProcessor::_find_cadastral_column() const {
  if (!df_) return std::nullopt;
  const Table& table = *df_;
  // Columns this program adds hold numbers of the files, not the user's list: an updated
  // workbook given back as the list must choose the user's own column again.
  std::vector<std::size_t> candidates;
  std::vector<std::string> lowered;
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    if (is_added_label(_label_of(column))) continue;
    candidates.push_back(column);
    lowered.push_back(to_lower_unicode(_label_of(column)));
  }
  // Labels that name the numbers come first; a label such as "Кадастровая стоимость" or
  // "Номер записи" names a column of other values, passed over for one that holds numbers.
  std::vector<std::size_t> keyword_columns;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (contains_any(lowered[i], kCadastralKeywords)) keyword_columns.push_back(candidates[i]);
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!contains_any(lowered[i], kCadastralKeywords) && contains_any(lowered[i], kKeywords)) {
      keyword_columns.push_back(candidates[i]);
    }
  }
  for (const std::size_t column : keyword_columns) {
    if (_holds_numbers(column)) return table.label_text(column);
  }
  std::string buffer;
  for (const std::size_t column : candidates) {
    std::size_t samples = 0;
    std::size_t cadastral_count = 0;
    table.for_each_value(column, [&](std::size_t row, const CellValue& value) {
      if (header_row_ && row <= *header_row_) return true;  // the header and the rows above it
      ++samples;
      if (_is_cadastral_number_format(text_form_of(value, buffer))) ++cadastral_count;
      return samples < kSampleSize;
    });
    // Zero samples would be "0 of 0 is at least half": an empty column is no list.
    if (samples > 0 && 2 * cadastral_count >= samples) return table.label_text(column);
  }
  // No column holds a number: the choice by label alone, which then gives none.
  if (!keyword_columns.empty()) return table.label_text(keyword_columns.front());
  return std::nullopt;
}

void ExcelProcessor::_extract_cadastral_numbers() {
  if (!df_ || !cadastral_column_) return;
  const std::optional<std::size_t> column = df_->find_column(*cadastral_column_);
  if (!column) return;
  NumberSet numbers;
  const auto add = [&numbers](std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (!_is_cadastral_number_format(trimmed)) return;
    const auto place = numbers.lower_bound(trimmed);
    if (place == numbers.end() || *place != trimmed) numbers.emplace_hint(place, trimmed);
  };
  // A list without a header row has its first number where the label would be.
  add(*cadastral_column_);
  // Below a title row the header is a cell of the column, and no cell passed over.
  const std::optional<std::size_t> header_row = _header_row_below_title(*column);
  passed_over_.clear();
  std::string buffer;
  df_->for_each_value(*column, [&](std::size_t row, const CellValue& value) {
    const std::string_view text = trim_white_space(text_form_of(value, buffer));
    add(text);
    if (text.empty() || _is_cadastral_number_format(text) || (header_row && row <= *header_row)) return true;
    passed_over_.push_back({df_->sheet_row_number(row), shortened_text(text, kPassedOverTextCharacters)});
    return true;
  });
  cadastral_numbers_ = std::move(numbers);
}

bool ExcelProcessor::_is_cadastral_number_format(std::string_view text) {
  return is_well_formed_cadastral_number(text);
}

NumberSet ExcelProcessor::get_cadastral_numbers() const { return cadastral_numbers_; }

std::vector<std::string> ExcelProcessor::unreadable_cells() const {
  std::vector<std::string> names;
  if (!df_) return names;
  for (const Table::SheetCell& cell : df_->unreadable_cells()) {
    names.push_back("строка " + std::to_string(std::uint64_t{cell.row} + 1) + ", колонка " +
                    column_letters(cell.column));
  }
  return names;
}

std::optional<ExcelStatistics> ExcelProcessor::get_statistics() const {
  // A table in which no column was chosen still gives statistics, with the column left absent.
  if (!df_) return std::nullopt;
  return ExcelStatistics{df_->row_count(), cadastral_column_, cadastral_numbers_.size(), df_->label_texts()};
}

std::string ExcelProcessor::_extract_cadastral_block(std::string_view cadastral_number) {
  std::size_t colons_seen = 0;
  for (std::size_t pos = 0; pos < cadastral_number.size(); ++pos) {
    if (cadastral_number[pos] != ':') continue;
    // In "21:04:0501002:37" the third colon is at index 13, so the first 13 bytes remain:
    // "21:04:0501002". Anything after that colon is dropped, further groups included.
    if (++colons_seen == 3) return std::string(cadastral_number.substr(0, pos));
  }
  // Three parts (two colons) are the whole text joined again.
  return std::string(cadastral_number);
}

std::string ExcelProcessor::_default_output_path(std::string_view list_path, std::string_view separators) {
  const std::size_t last_separator = list_path.find_last_of(separators);
  // The suffix is sought only in the file name, so the dot in "/data.v2/list" is not taken for one
  // and the result is "/data.v2/list.updated.xlsx".
  const std::size_t name_start = last_separator == std::string_view::npos ? 0 : last_separator + 1;
  const std::string_view name = list_path.substr(name_start);
  const std::size_t dot = name.rfind('.');
  // Leading dots of a name (".lists") start no suffix.
  const std::size_t first_other = name.find_first_not_of('.');
  if (dot == std::string_view::npos || first_other == std::string_view::npos || dot < first_other) {
    return std::string(list_path) + ".updated.xlsx";
  }
  // Only the last suffix goes: for "/in/a.b.xlsx" the name starts at 4 and its last dot is at 3,
  // so 7 bytes are kept and the result is "/in/a.b.updated.xlsx".
  return std::string(list_path.substr(0, name_start + dot)) + ".updated.xlsx";
}

std::vector<spreadsheet::CellLink> ExcelProcessor::_update_table(const CadastralToFileViews& cadastral_to_file_map,
                                                                 const CadastralToFileViews* copy_paths) {
  Table& table = *df_;
  std::vector<spreadsheet::CellLink> links;
  const NumbersByFile numbers_by_file(cadastral_to_file_map);

  const std::size_t found_column = table.set_column_text(kFoundFilesLabel, "");
  const std::size_t adjacent_column = table.set_column_text(kAdjacentNumbersLabel, "");
  const std::size_t block_column = table.set_column_text(kBlockLabel, "");
  const std::optional<std::size_t> key_column = table.find_column(*cadastral_column_);
  if (!key_column) throw std::logic_error("выбранная колонка пропала из таблицы");
  // Below a title row the added labels go in the header row, beside the others.
  if (const std::optional<std::size_t> header_row = _header_row_below_title(*key_column)) {
    for (const std::size_t column : {found_column, adjacent_column, block_column}) {
      table.move_label_to_row(column, *header_row);
    }
  }

  // Built at a file's first matched row, so that every later row of it costs little.
  std::unordered_map<std::string_view, FileTexts> files;
  auto texts_of = [&](std::string_view file_path) -> FileTexts& {
    auto found = files.find(file_path);
    if (found != files.end()) return found->second;
    std::vector<std::string_view> numbers = numbers_by_file.numbers_of(file_path);
    std::sort(numbers.begin(), numbers.end());
    AdjacentNumbersText adjacent(std::move(numbers), spreadsheet::kMaxCellUnits);
    const std::size_t count = adjacent.numbers().size();
    // A name from a Linux file system may hold bytes that are no UTF-8; a workbook may not.
    FileTexts texts{table.add_text(make_valid_utf8(file_name_of(file_path))), std::move(adjacent),
                    std::vector<std::optional<TextStore::Id>>(count), std::nullopt};
    return files.emplace(file_path, std::move(texts)).first->second;
  };
  auto adjacent_text = [&](FileTexts& file, std::string_view key) {
    const auto& numbers = file.adjacent.numbers();
    const auto index =
        static_cast<std::size_t>(std::lower_bound(numbers.begin(), numbers.end(), key) - numbers.begin());
    std::optional<TextStore::Id>& id =
        file.adjacent.is_shared(index) ? file.shared_adjacent_id : file.adjacent_ids[index];
    if (!id) id = table.add_text(file.adjacent.without(index));
    return *id;
  };

  std::string buffer;
  std::string key;
  table.for_each_value(*key_column, [&](std::size_t row, const CellValue& value) {
    key.assign(trim_white_space(text_form_of(value, buffer)));
    const std::string_view* main_file_path = cadastral_to_file_map.find(key);
    if (main_file_path == nullptr) return true;
    FileTexts& file = texts_of(*main_file_path);
    table.set_text(row, found_column, file.name);
    const std::string_view* copy_path = copy_paths != nullptr ? copy_paths->find(key) : nullptr;
    // A '#' would start the link's place inside the file.
    if (copy_path != nullptr && copy_path->find('#') == std::string::npos) {
      links.push_back({row, found_column, "external:" + std::string(*copy_path)});
    }
    // Empty texts stay as set above: the columns already hold them.
    const TextStore::Id adjacent = adjacent_text(file, key);
    if (adjacent != TextStore::kEmpty) table.set_text(row, adjacent_column, adjacent);
    const std::string block = _extract_cadastral_block(key);
    if (!block.empty()) table.set_text(row, block_column, table.add_text(block));
    return true;
  });
  return links;
}

bool ExcelProcessor::update_excel_with_file_info(const CadastralToFileViews& cadastral_to_file_map,
                                                 const std::optional<std::string>& output_file_path,
                                                 const CadastralToFileViews* copy_paths) {
  return prepare_update(cadastral_to_file_map, copy_paths) && write_prepared_update(output_file_path);
}

std::optional<std::uint64_t> ExcelProcessor::prepare_update(const CadastralToFileViews& cadastral_to_file_map,
                                                            const CadastralToFileViews* copy_paths) {
  update_failure_.reset();
  prepared_links_.reset();
  try {
    if (!df_ || !cadastral_column_) {
      write_diagnostic("Excel файл не загружен или не найдена колонка с номерами");
      update_failure_ = WriteFailure{"не удалось записать", false};
      return std::nullopt;
    }
    prepared_links_ = _update_table(cadastral_to_file_map, copy_paths);
    return spreadsheet::xlsx_content_fingerprint(*df_, *prepared_links_);
  } catch (const std::exception& failure) {
    write_diagnostic("Ошибка при обновлении Excel файла: " + describe_failure(failure));
    update_failure_ = write_failure_of(failure);
    return std::nullopt;
  }
}

bool ExcelProcessor::write_prepared_update(const std::optional<std::string>& output_file_path) {
  update_failure_.reset();
  try {
    if (!df_ || !prepared_links_) {
      write_diagnostic("Excel файл не загружен или не найдена колонка с номерами");
      update_failure_ = WriteFailure{"не удалось записать", false};
      return false;
    }
    const std::string output_path = output_file_path && !output_file_path->empty()
                                        ? *output_file_path
                                        : _default_output_path(path_to_utf8(excel_file_path_), kPathSeparators);
    spreadsheet::write_xlsx_file(*df_, path_from_utf8(output_path), *prepared_links_);
    write_diagnostic("Обновленный Excel файл сохранен: " + output_path);
    return true;
  } catch (const std::exception& failure) {
    write_diagnostic("Ошибка при обновлении Excel файла: " + describe_failure(failure));
    update_failure_ = write_failure_of(failure);
    return false;
  }
}

}  // namespace morwick
