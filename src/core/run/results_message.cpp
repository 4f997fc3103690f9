#include "results_message.hpp"

#include <vector>

#include "report_writer.hpp"

namespace morwick {

std::string compose_results_text(const RunSummary& summary) {
  std::vector<std::string> lines = {
      summary.cancelled ? std::string(kCancelledLine) : "✅ Обработка завершена успешно!",
      "",
      "📊 Результаты:",
      "• XML файлов обработано: " + std::to_string(summary.stats.total_xml_files),
      "• Файлов с номерами: " + std::to_string(summary.stats.files_with_numbers),
      "• Уникальных кадастровых номеров: " + std::to_string(summary.unique_count),
      "• Всего файлов скопировано: " + std::to_string(summary.total_moved),
  };
  if (summary.matching_files_count > 0) {
    lines.push_back("📋 Файлов из Excel списка: " + std::to_string(summary.matching_files_count));
  }
  if (summary.failed_files > 0)
    lines.push_back("⚠️ Файлов не удалось записать: " +
                    std::to_string(summary.failed_files));
  lines.insert(lines.end(), {
                                "",
                                "📁 Результаты сохранены в папке 'results':",
                                "• all_xml_files/ - все найденные файлы",
                                "• matching_cadastral_files/ - файлы из Excel",
                                "📋 Создан подробный отчет: processing_report.txt",
                            });
  if (summary.excel_updated) {
    lines.insert(lines.end(), {
                                  "📊 Excel файл обновлен с дополнительной информацией:",
                                  "• Файлы с найденными номерами",
                                  "• Смежные кадастровые номера из тех же файлов",
                                  "• Кадастровые блоки",
                              });
  }
  if (!summary.results_directory.empty()) lines.push_back("📂 Папка результатов: " + summary.results_directory);

  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace morwick
