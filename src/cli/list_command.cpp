// morwick-cli list: reads a spreadsheet list and prints its chosen column and numbers.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli_arguments.hpp"
#include "cli_commands.hpp"
#include "number_list/excel_processor.hpp"
#include "platform/diagnostics.hpp"
#include "run_exit_code.hpp"

namespace morwick::cli {
namespace {

// Printed whole by both --help and a usage error; its exit codes restate what run_list_command
// returns, so change the two together.
constexpr std::string_view kUsage =
    "Использование: morwick-cli list SPREADSHEET\n"
    "\n"
    "Читает первый лист книги SPREADSHEET (.xlsx или .xls), выбирает колонку с\n"
    "кадастровыми номерами (по заголовку, иначе по первым значениям) и выводит строку\n"
    "\"Колонка: {заголовок}\" (как ее называет run), затем номера этой колонки без повторов,\n"
    "по строке на номер,\n"
    "в порядке кодов символов.\n"
    "\n"
    "Параметры:\n"
    "  -h, --help  эта справка\n"
    "\n"
    "Диагностические строки выводятся в стандартный поток ошибок.\n"
    "Код возврата: 0 - готово, 1 - список не прочитан или в нем нет колонки с номерами,\n"
    "2 - неверные параметры, 4 - в колонке нет ни одного номера.\n";

// Takes the length from the view, which need not end in a NUL. Write errors are not returned: they
// stay in stdout's error flag until run_list_command checks it.
void write_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int run_list_command(const std::vector<std::string>& arguments) {
  const auto parsed_or_error = parse_arguments(arguments, std::span<const OptionSpec>());
  if (const auto* error = std::get_if<std::string>(&parsed_or_error)) return usage_error("list", *error, kUsage);
  const ParsedArguments& parsed = std::get<ParsedArguments>(parsed_or_error);
  if (parsed.help) return print_help(kUsage);
  // Tested after help, so "list --help" with no file prints the usage and returns 0, not 2.
  if (parsed.positionals.size() != 1) return usage_error("list", "нужен ровно один файл SPREADSHEET", kUsage);

  // Set before the load so that its failure line has somewhere to go; standard output carries only
  // the result.
  set_diagnostic_writer(standard_error_writer());
  ExcelProcessor processor(parsed.positionals[0]);
  // The load has written its failure line.
  if (!processor.load_excel_file()) return 1;

  // A column without a title still gets this line, with nothing after the colon, so the numbers
  // start on the second line.
  write_line("Колонка: " + processor.cadastral_column_title().value_or(""));
  const NumberSet numbers = processor.get_cadastral_numbers();
  for (const std::string& number : numbers) write_line(number);
  // The flush brings out errors in text still buffered, such as a full disk; ferror recalls those
  // of earlier writes.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("Ошибка: не удалось записать результат\n", stderr);
    return 1;
  }
  return numbers.empty() ? kExitListGaveNothing : kExitResults;
}

}  // namespace morwick::cli
