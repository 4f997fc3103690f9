#include "run/report_writer.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "fs/atomic_file.hpp"
#include "platform/utf8_path.hpp"
#include "run/last_path_component.hpp"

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

[[noreturn]] void throw_write_failure(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void write_whole_file(const fs::path& path, std::string_view content) {
#ifdef _WIN32
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw_write_failure("cannot create the report", path, errno ? errno : EIO);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw_write_failure("cannot write the report", path, errno ? errno : EIO);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw_write_failure("cannot create the report", path, errno);
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw_write_failure("cannot write the report", path, error);
    }
    written += static_cast<std::size_t>(count);
  }
  // On disk before the rename, so that even a crash leaves the earlier report or the new one.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    throw_write_failure("cannot write the report", path, error);
  }
  if (::close(fd) != 0) throw_write_failure("cannot write the report", path, errno);
#endif
}

}  // namespace

std::string compose_report(const SeekerStatistics& stats, const NumberSet& unique_numbers,
                           const OrderedTextMap& moved_files, bool excel_updated,
                           const std::optional<std::string>& excel_file_path, std::size_t matching_files_count,
                           std::string_view line_break) {
  LineWriter out(line_break);
  out.line("=== ОТЧЕТ О ОБРАБОТКЕ XML ФАЙЛОВ ===");
  out.line();
  out.line("Общая статистика:");
  out.line("- Всего XML файлов найдено: ", stats.total_xml_files);
  out.line("- Файлов с кадастровыми номерами: ", stats.files_with_numbers);
  out.line("- Всего кадастровых номеров: ", stats.total_cadastral_numbers);
  out.line("- Уникальных номеров: ", stats.unique_cadastral_numbers);
  out.line("- Файлов скопировано в 'all_xml_files': ", moved_files.size());
  if (matching_files_count > 0) {
    out.line("- Файлов из Excel списка скопировано в 'matching_cadastral_files': ", matching_files_count);
  }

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
                   const OrderedTextMap& moved_files, bool excel_updated,
                   const std::optional<std::string>& excel_file_path, std::size_t matching_files_count,
                   std::string_view line_break) {
  const std::string text = compose_report(stats, unique_numbers, moved_files, excel_updated, excel_file_path,
                                          matching_files_count, line_break);
  const fs::path report_path = path_from_utf8(output_directory) / path_from_utf8(kReportFileName);
  // A rename would replace a read-only report that Windows refuses to overwrite.
  throw_if_read_only(report_path);
  TemporarySibling temporary(report_path);
  write_whole_file(temporary.path(), text);
  temporary.commit();
}

}  // namespace morwick
