/*
 * Composes the run's plain-text report in Russian and delivers it in one of three ways: as a
 * string, as a fingerprint or as a file. The three entry points hand their arguments to
 * write_report_lines, so equal arguments give equal text whichever way is taken. The text goes
 * through a LineWriter, which gathers it or passes it on to a sink in large pieces. The long lists
 * of numbers and copies are formatted in parallel and joined in order. With a sink, take must run
 * before the fingerprint is read or the file committed, because the last piece is still in the
 * writer.
 */
#include "run/report_writer.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>

#include "fs/atomic_file.hpp"
#include "platform/last_path_component.hpp"
#include "platform/ordered_parallel_map.hpp"
#include "platform/utf8_path.hpp"
#include "text/content_fingerprint.hpp"
#include "xml/document_facts.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// The report's lines, handed to a sink a megabyte or so at a time when one is given, so that
// the report of a large folder need not be held whole.
class LineWriter {
 public:
  // An empty sink switches the writer to gathering: text_ then grows until take moves it out. A
  // sink that captures locals by reference needs them to outlive the writer's last call to it.
  explicit LineWriter(std::string_view line_break, std::function<void(std::string_view)> sink = {})
      : line_break_(line_break), sink_(std::move(sink)) {}

  void line(std::string_view text = {}) {
    text_ += text;
    _end_line();
  }
  // A line of several pieces, put together in place: the report has a line for every copy.
  void line(std::initializer_list<std::string_view> pieces) {
    // Appending piece by piece spares a temporary string for a line such as "- " plus a number,
    // which counts when the list is long.
    for (const std::string_view piece : pieces) text_ += piece;
    _end_line();
  }
  void line(std::string_view label, std::size_t count) {
    text_ += label;
    text_ += std::to_string(count);
    _end_line();
  }

  // Whole lines made elsewhere, each ended by this writer's line break.
  void lines(std::string_view text) {
    // No line break is added here, so the text must already end with one. The size is checked
    // after the whole block is appended, so a piece given to the sink can be well above kPiece.
    text_ += text;
    if (sink_ && text_.size() >= kPiece) {
      sink_(text_);
      text_.clear();
    }
  }

  std::string_view line_break() const { return line_break_; }

  // What is left: all of the text when there is no sink.
  std::string take() {
    // The tail below kPiece reaches the sink only here; a report shorter than kPiece passes
    // through this call whole. Call it once, at the end: with a sink the buffer is not cleared, so
    // a second call would deliver the tail again.
    if (sink_ && !text_.empty()) sink_(text_);
    return sink_ ? std::string() : std::move(text_);
  }

 private:
  void _end_line() {
    text_ += line_break_;
    // Checked after the line break, so a piece ends at the end of a line and no line is split
    // between two sink calls.
    if (sink_ && text_.size() >= kPiece) {
      sink_(text_);
      text_.clear();
    }
  }

  // 1 << 20 is 1,048,576 bytes. It is a threshold for handing over, not an upper limit on a piece.
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  // A view, not a copy: the caller's line break must stay alive as long as the writer does.
  std::string_view line_break_;
  std::function<void(std::string_view)> sink_;
  std::string text_;
};

// The lines of items, one for each as line(writer, item) writes it: made a thousand at a
// time on a few threads and written in order (a large folder's report lists some hundred
// thousand numbers and copies), a few pieces held at once. More threads gain little here,
// and each takes memory of its own.
template <typename Items, typename Line>
void write_many_lines(LineWriter& out, const Items& items, const Line& line) {
  constexpr std::size_t kItemsAPiece = 1024;
  // Rounds up, so a short last piece is counted: 2500 items give (2500 + 1023) / 1024 = 3 pieces,
  // the last covering items 2048 to 2499. No items give 0 pieces, and nothing is written.
  const std::size_t pieces = (items.size() + kItemsAPiece - 1) / kItemsAPiece;
  ordered_parallel_map(
      pieces, 4, 0, [] { return 0; },
      [&](int&, std::size_t piece) {
        // A writer of its own for the piece, without a sink, so that take returns the piece's text
        // and threads do not share a buffer. The line callable itself is shared between threads
        // and must not change common state.
        LineWriter lines(out.line_break());
        for (std::size_t i = piece * kItemsAPiece; i < std::min(items.size(), (piece + 1) * kItemsAPiece); ++i) {
          line(lines, items[i]);
        }
        return lines.take();
      },
      [&](std::size_t, std::string text) { out.lines(text); });
}

// One section: a blank line, the heading, then path and reason per failure. The empty check keeps
// a heading from standing over nothing.
void write_failures(LineWriter& out, std::string_view heading, const std::vector<NamedFailure>& failures) {
  if (failures.empty()) return;
  out.line();
  out.line(heading);
  for (const NamedFailure& failure : failures) out.line("- " + failure.path + ": " + failure.reason);
}

// The sections that depend on what went wrong or needs attention, written last in the report. A
// section starts with its own blank line and is left out when it has nothing to list.
void write_findings(LineWriter& out, const RunFindings& findings) {
  if (const std::optional<ListFindings>& list = findings.list) {
    out.line();
    out.line("Список номеров: " + list->file_name);
    // A problem replaces the column and the counts, which would mean nothing without numbers. The
    // detailed lists below are tested on their own, so cells that were passed over are still named
    // when the list gave no number.
    if (list->problem) {
      out.line("- Номера не получены: " + *list->problem);
    } else {
      if (list->column) out.line("- Колонка: " + *list->column);
      out.line("- Номеров в списке: ", list->numbers);
      out.line("- Не найдено в XML файлах: ", list->not_found.size());
      if (!list->passed_over.empty()) out.line("- Ячеек без номера: ", list->passed_over.size());
    }
    if (!list->not_found.empty()) {
      out.line();
      out.line("Номера из списка, не найденные в XML файлах:");
      for (const std::string& number : list->not_found) out.line("- " + number);
    }
    if (!list->passed_over.empty()) {
      out.line();
      out.line("Ячейки списка без кадастрового номера (пропущены):");
      for (const PassedOverCell& cell : list->passed_over) {
        out.line("- строка " + std::to_string(cell.row) + ": " + cell.text);
      }
    }
    if (!list->unreadable_cells.empty()) {
      out.line();
      out.line("Ячейки списка, которые не удалось прочитать (в обновленном файле пусты):");
      for (const std::string& cell : list->unreadable_cells) out.line("- " + cell);
    }
  }
  if (!findings.renamed_copies.empty()) {
    out.line();
    out.line("Копии, названные иначе, чем их файл (знаки, которых не допускает Windows, заменены на «_»):");
    // NamedFailure serves here as a pair of names: path is the copy and reason is what stands
    // after the arrow. A path "r/a_b.xml" with the reason "a:b.xml" gives "- a_b.xml ← a:b.xml".
    for (const NamedFailure& copy : findings.renamed_copies) {
      out.line("- " + last_path_component(copy.path) + " ← " + copy.reason);
    }
  }
  if (findings.copy_record_problem) {
    out.line();
    out.line(*findings.copy_record_problem +
             ": имена копий выбраны заново, ни одна копия не легла рядом с чужой "
             "подписью");
  }
  if (!findings.earlier_copies.empty()) {
    out.line();
    out.line("Файлы, оставшиеся от прежних обработок (не удалены):");
    for (const NamedFailure& file : findings.earlier_copies) {
      // The reason is optional here; without one the line ends after the path, with no dangling
      // colon.
      out.line("- " + file.path + (file.reason.empty() ? "" : ": " + file.reason));
    }
  }
  if (!findings.signatures.documents.empty()) {
    out.line();
    out.line("Документы, подпись которых не подтвердила документ (подпись скопирована рядом с ним):");
    // Two levels: the document on its own line, then its signatures indented below it, each with
    // the reason it was not confirmed.
    for (const SignatureFinding& document : findings.signatures.documents) {
      out.line("- " + document.document);
      for (const NamedFailure& signature : document.signatures) {
        out.line("  • " + signature.path + ": " + signature.reason);
      }
    }
  }
  write_failures(out, "Пропущенные файлы и архивы (не прочитаны):", findings.skipped_inputs);
  write_failures(out, "Файлы, которые не удалось записать:", findings.failed_writes);
}

// The single source of the report's wording and order, used for the string, the fingerprint and
// the file alike. Anything written here must depend on the arguments alone: a time of day, for
// instance, would make the fingerprint differ between runs that changed nothing.
void write_report_lines(LineWriter& out, const SeekerStatistics& stats, const NumbersInOrder& unique_numbers,
                        const CopyList& moved_files, bool excel_updated,
                        const std::optional<std::string>& excel_file_path, std::size_t matching_files_count,
                        std::size_t failed_files, const RunFindings& findings, bool cancelled) {
  out.line("=== ОТЧЕТ О ОБРАБОТКЕ XML ФАЙЛОВ ===");
  out.line();
  if (cancelled) {
    out.line(kCancelledLine);
    out.line();
  }
  out.line("Общая статистика:");
  out.line("- Всего XML файлов найдено: ", stats.total_xml_files);
  out.line("- Файлов с кадастровыми номерами: ", stats.files_with_numbers);
  out.line("- Всего кадастровых номеров: ", stats.total_cadastral_numbers);
  out.line("- Уникальных номеров: ", stats.unique_cadastral_numbers);
  // Counts entries of moved_files, the same ones listed under "Скопированные файлы" below, so this
  // figure and that list agree.
  out.line("- Файлов скопировано в 'all_xml_files': ", moved_files.size());
  if (matching_files_count > 0) {
    out.line("- Файлов из Excel списка скопировано в 'matching_cadastral_files': ", matching_files_count);
  }
  if (failed_files > 0) out.line("- Файлов не удалось записать: ", failed_files);
  // Shown once at least one signature was counted, valid or not; then both figures appear, even if
  // one of them is 0.
  if (findings.signatures.valid + findings.signatures.not_valid > 0) {
    out.line("- Подписей действительны: ", findings.signatures.valid);
    out.line("- Подписей не подтвердили документ: ", findings.signatures.not_valid);
  }
  if (!findings.documents_by_kind.empty()) {
    out.line();
    out.line("Документы по видам:");
    for (const auto& [kind, count] : findings.documents_by_kind) {
      // A document with an empty kind is counted under kUnknownDocumentKind, so that its line
      // still has a label.
      out.line("- " + std::string(kind.empty() ? kUnknownDocumentKind : kind) + ": ", count);
    }
  }

  out.line();
  out.line("📁 Структура результатов:");
  out.line("- all_xml_files/ - все найденные XML файлы с кадастровыми номерами");
  out.line("- matching_cadastral_files/ - файлы с номерами из Excel списка");
  out.line("- processing_report.txt - данный отчет");
  if (findings.register_written) {
    out.line("- documents_register.xlsx - реестр документов: номер, документ, вид, дата, номер документа, копия");
  }

  // Needs both the flag and a non-empty path, since the section names the source file. Only the
  // last component of that path is printed, not its folders.
  if (excel_updated && excel_file_path && !excel_file_path->empty()) {
    out.line("- updated_cadastral_list.xlsx - обновленный Excel файл");
    out.line();
    out.line("Excel обработка:");
    out.line("- Исходный Excel файл: " + last_path_component(*excel_file_path));
    out.line("- Обновленный файл создан: updated_cadastral_list.xlsx");
    out.line("- Добавлены колонки:");
    out.line("  • 'Найденные файлы' - файлы с кадастровыми номерами");
    out.line("  • 'Смежные кадастровые номера' - другие номера из тех же файлов");
    out.line("  • 'Кадастровый блок' - первые 3 части номера");
  }
  out.line();

  out.line("Найденные кадастровые номера:");
  // The heading above is written even when there are no numbers, unlike that of the copies below,
  // which needs at least one copy.
  write_many_lines(out, unique_numbers, [](LineWriter& lines, std::string_view number) { lines.line({"- ", number}); });

  if (!moved_files.empty()) {
    out.line();
    out.line("Скопированные файлы:");
    write_many_lines(out, moved_files,
                     [](LineWriter& lines, const std::pair<std::string_view, std::string_view>& copy) {
                       // The pair is number, then path, and the path is cut to its file name:
                       // "77:01" with "r/all_xml_files/a.xml" gives "- 77:01: a.xml".
                       lines.line({"- ", copy.first, ": ", last_path_component_view(copy.second)});
                     });
  }
  write_findings(out, findings);
}

}  // namespace

// No sink is given, so the whole report is held in memory until it is returned.
std::string compose_report(const SeekerStatistics& stats, const NumbersInOrder& unique_numbers,
                           const CopyList& moved_files, bool excel_updated,
                           const std::optional<std::string>& excel_file_path, std::size_t matching_files_count,
                           std::size_t failed_files, std::string_view line_break, const RunFindings& findings,
                           bool cancelled) {
  LineWriter out(line_break);
  write_report_lines(out, stats, unique_numbers, moved_files, excel_updated, excel_file_path, matching_files_count,
                     failed_files, findings, cancelled);
  return out.take();
}

std::uint64_t report_fingerprint(const SeekerStatistics& stats, const NumbersInOrder& unique_numbers,
                                 const CopyList& moved_files, bool excel_updated,
                                 const std::optional<std::string>& excel_file_path, std::size_t matching_files_count,
                                 std::size_t failed_files, std::string_view line_break, const RunFindings& findings,
                                 bool cancelled) {
  // The writer hands over its pieces at the same places for the same text.
  ContentFingerprint fingerprint;
  // The sink refers to the local fingerprint, which is declared first and so outlives the writer.
  LineWriter out(line_break, [&fingerprint](std::string_view piece) { fingerprint.add(piece); });
  write_report_lines(out, stats, unique_numbers, moved_files, excel_updated, excel_file_path, matching_files_count,
                     failed_files, findings, cancelled);
  // Feeds the remaining tail to the fingerprint. Reading the value before this would leave out the
  // end of the text, or all of it for a small report.
  out.take();
  return fingerprint.value();
}

void create_report(const std::string& output_directory, const SeekerStatistics& stats,
                   const NumbersInOrder& unique_numbers, const CopyList& moved_files, bool excel_updated,
                   const std::optional<std::string>& excel_file_path, std::size_t matching_files_count,
                   std::size_t failed_files, std::string_view line_break, const RunFindings& findings, bool cancelled) {
  // Both names are UTF-8 text and are converted to native paths before being joined.
  AtomicFileWriter file(path_from_utf8(output_directory) / path_from_utf8(kReportFileName));
  LineWriter out(line_break, [&file](std::string_view piece) { file.write(piece); });
  write_report_lines(out, stats, unique_numbers, moved_files, excel_updated, excel_file_path, matching_files_count,
                     failed_files, findings, cancelled);
  out.take();
  // Must follow take, or the file would be put in place without its tail. An exception before this
  // point skips the commit.
  file.commit();
}

}  // namespace morwick
