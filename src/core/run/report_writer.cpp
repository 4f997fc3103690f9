#include "report_writer.hpp"

#include <filesystem>

#include "atomic_file.hpp"
#include "last_path_component.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

class LineWriter {
 public:
  explicit LineWriter(std::string_view line_break) : line_break_(line_break) {}

  void line(std::string_view text = {}) {
    text_ += text;
    text_ += line_break_;
  }
  void line(std::string_view label, std::size_t count) {
    text_ += label;
    text_ += std::to_string(count);
    text_ += line_break_;
  }

  std::string take() { return std::move(text_); }

 private:
  std::string_view line_break_;
  std::string text_;
};

}  // namespace

std::string compose_report(const SeekerStatistics& stats, const NumberSet& unique_numbers, const CopyList& moved_files,
                           bool excel_updated, const std::optional<std::string>& excel_file_path,
                           std::size_t matching_files_count, std::size_t failed_files, std::string_view line_break,
                           bool cancelled) {
  LineWriter out(line_break);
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
  out.line("- Файлов скопировано в 'all_xml_files': ", moved_files.size());
  if (matching_files_count > 0) {
    out.line("- Файлов из Excel списка скопировано в 'matching_cadastral_files': ", matching_files_count);
  }
  if (failed_files > 0) out.line("- Файлов не удалось записать: ", failed_files);

  out.line();
  out.line("📁 Структура результатов:");
  out.line("- all_xml_files/ - все найденные XML файлы с кадастровыми номерами");
  out.line("- matching_cadastral_files/ - файлы с номерами из Excel списка");
  out.line("- processing_report.txt - данный отчет");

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
  for (const std::string& number : unique_numbers) out.line("- " + number);

  if (!moved_files.empty()) {
    out.line();
    out.line("Скопированные файлы:");
    for (const auto& [number, copy_path] : moved_files) out.line("- " + number + ": " + last_path_component(copy_path));
  }
  return out.take();
}

void create_report(const std::string& output_directory, const SeekerStatistics& stats, const NumberSet& unique_numbers,
                   const CopyList& moved_files, bool excel_updated, const std::optional<std::string>& excel_file_path,
                   std::size_t matching_files_count, std::size_t failed_files, std::string_view line_break,
                   bool cancelled) {
  const std::string text = compose_report(stats, unique_numbers, moved_files, excel_updated, excel_file_path,
                                          matching_files_count, failed_files, line_break, cancelled);
  const fs::path report_path = path_from_utf8(output_directory) / path_from_utf8(kReportFileName);
  write_file_atomically(report_path, text);
}

}  // namespace morwick
