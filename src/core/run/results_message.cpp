/*
 * Builds the text of the message shown when a run has finished. compose_results_text gathers lines
 * in a vector: a heading, the counts, the results folder and its contents, then whatever
 * findings_lines has to tell, and joins them at the end. The heading comes from results_verdict,
 * unless the run was cancelled. Details are left to the written report, so the findings here are
 * mostly counts that point to it.
 */
#include "run/results_message.hpp"

#include <vector>

#include "platform/last_path_component.hpp"
#include "run/report_writer.hpp"
#include "text/russian_count.hpp"

namespace morwick {
namespace {

// The register, named when it was written.
constexpr const char* kRegisterLine =
    "🗂 Реестр документов: documents_register.xlsx "
    "(вид, дата и номер каждого документа, его копия)";

// The three words are the Russian forms that go with 1, 2 and 5: 1 номер, 2 номера, 5 номеров.
std::string count_of_numbers(std::size_t count) { return count_with_word(count, "номер", "номера", "номеров"); }

// Cancellation is tested first, so a cancelled run shows that line even if files also failed. The
// success case leaves the switch and takes the text at the end.
std::string heading_of(const RunSummary& summary) {
  if (summary.cancelled) return std::string(kCancelledLine);
  switch (results_verdict(summary)) {
    case ResultsVerdict::errors:
      return "⚠️ Обработка завершена с ошибками";
    case ResultsVerdict::warnings:
      return "⚠️ Обработка завершена с предупреждениями";
    case ResultsVerdict::success:
      break;
  }
  return "✅ Обработка завершена успешно!";
}

// What the run could not read, write or find: after the lines every run shows.
std::vector<std::string> findings_lines(const RunFindings& findings) {
  std::vector<std::string> lines;
  if (const std::optional<ListFindings>& list = findings.list) {
    // With a problem, the column and the count of numbers not found are left out and the reason
    // stands instead. The two cell counts further down are shown in either case.
    if (list->problem) {
      lines.push_back("⚠️ Список «" + list->file_name + "» не дал ни одного номера: " + *list->problem);
    } else {
      // Without a known column the quotes stay empty rather than the line being dropped.
      lines.push_back("📋 Из списка (колонка «" + list->column.value_or("") + "»): " + count_of_numbers(list->numbers));
      if (!list->not_found.empty()) {
        lines.push_back("🔍 Не найдено в XML файлах: " + count_of_numbers(list->not_found.size()) +
                        " из списка (подробно в отчете)");
      }
    }
    if (!list->passed_over.empty()) {
      lines.push_back("⚠️ В списке ячеек без номера: " +
                      std::to_string(list->passed_over.size()) + " (подробно в отчете)");
    }
    if (!list->unreadable_cells.empty()) {
      lines.push_back("⚠️ В списке не прочитано ячеек: " +
                      std::to_string(list->unreadable_cells.size()) + " (подробно в отчете)");
    }
  }
  // Only the signatures that did not match are reported here; the valid ones have their line in
  // compose_results_text.
  if (findings.signatures.not_valid > 0) {
    lines.push_back("⚠️ Подпись не соответствует документу: " +
                    std::to_string(findings.signatures.not_valid) + " (подробно в отчете)");
  }
  if (!findings.earlier_copies.empty()) {
    lines.push_back("📁 Осталось от прежних обработок: " +
                    count_with_word(findings.earlier_copies.size(), "файл", "файла", "файлов") +
                    " (подробно в отчете)");
  }
  if (findings.copy_record_problem) {
    lines.push_back("ℹ️ " + *findings.copy_record_problem + ": имена копий выбраны заново");
  }
  if (!findings.skipped_inputs.empty()) {
    lines.push_back("⚠️ Пропущено файлов и архивов: " +
                    std::to_string(findings.skipped_inputs.size()) + " (подробно в отчете)");
  }
  if (const std::optional<WorkbookFailure>& workbook = findings.workbook_failure) {
    std::string line = "⚠️ Обновленный Excel файл не записан: " + workbook->reason;
    // The advice to close the workbook is added only when the failure is marked as possibly caused
    // by another program; otherwise the reason stands alone.
    if (workbook->may_be_open_elsewhere) {
      line +=
          " (возможно, updated_cadastral_list.xlsx открыт в другой программе: закройте его и начните обработку снова)";
    }
    lines.push_back(line);
  }
  // Counterpart of the line announcing the report in compose_results_text: exactly one of the two
  // appears.
  if (findings.report_failure)
    lines.push_back("⚠️ Отчет processing_report.txt не записан: " + *findings.report_failure);
  return lines;
}

}  // namespace

// Errors are tested before warnings, so one unwritten file together with an unusable list gives
// errors. Other findings, such as skipped inputs or a workbook that was not written, leave the
// verdict as it is and show up as lines of their own.
ResultsVerdict results_verdict(const RunSummary& summary) {
  const RunFindings& findings = summary.findings;
  if (summary.failed_files > 0 || findings.report_failure) return ResultsVerdict::errors;
  if (findings.list && findings.list->problem) return ResultsVerdict::warnings;
  return ResultsVerdict::success;
}

std::string compose_results_text(const RunSummary& summary) {
  std::vector<std::string> lines = {
      heading_of(summary),
      "",
      "📊 Результаты:",
      "• XML файлов обработано: " + std::to_string(summary.stats.total_xml_files),
      "• Файлов с номерами: " + std::to_string(summary.stats.files_with_numbers),
      "• Уникальных кадастровых номеров: " + std::to_string(summary.unique_count),
      "• Всего файлов скопировано: " + std::to_string(summary.total_moved),
  };
  // Left out at 0, so a run without a list does not mention one here.
  if (summary.matching_files_count > 0) {
    lines.push_back("📋 Файлов из Excel списка: " + std::to_string(summary.matching_files_count));
  }
  if (summary.failed_files > 0)
    lines.push_back("⚠️ Файлов не удалось записать: " +
                    std::to_string(summary.failed_files));
  // The folder the person chose, by its own name ('results' unless another was chosen).
  const std::string folder_name =
      summary.results_directory.empty() ? "results" : last_path_component(summary.results_directory);
  // The folder is named by its last component: "/data/out" is shown as 'out'. The full path
  // follows at the end of the message.
  lines.insert(lines.end(), {
                                "",
                                "📁 Результаты сохранены в папке '" + folder_name + "':",
                                "• all_xml_files/ - все найденные файлы",
                                "• matching_cadastral_files/ - файлы из Excel",
                            });
  // A report that could not be written is not announced as made.
  if (!summary.findings.report_failure) lines.push_back("📋 Создан подробный отчет: processing_report.txt");
  if (summary.findings.register_written) {
    lines.push_back(kRegisterLine);
  }
  const SignatureFindings& signatures = summary.findings.signatures;
  // Appears once any signature was counted. With 0 valid and 2 not valid it says 0, and the 2 are
  // told among the findings.
  if (signatures.valid + signatures.not_valid > 0) {
    lines.push_back("🔏 Подписи: " + std::to_string(signatures.valid) + " действительны");
  }
  if (summary.excel_updated) {
    lines.insert(lines.end(), {
                                  "📊 Excel файл обновлен с дополнительной информацией:",
                                  "• Файлы с найденными номерами",
                                  "• Смежные кадастровые номера из тех же файлов",
                                  "• Кадастровые блоки",
                              });
  }
  const std::vector<std::string> findings = findings_lines(summary.findings);
  if (!findings.empty()) {
    // An empty line to set the findings apart, added only when there are some.
    lines.emplace_back();
    lines.insert(lines.end(), findings.begin(), findings.end());
  }
  // Last, and omitted for an empty directory, where the text above has fallen back to 'results'.
  if (!summary.results_directory.empty()) lines.push_back("📂 Папка результатов: " + summary.results_directory);

  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The break goes between lines, so the message does not end with one. It is a plain '\n' on
    // every platform, unlike the report's line break.
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace morwick
