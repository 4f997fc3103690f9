// morwick-cli run: a whole processing run from the terminal, with the core's stages and texts.
#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli_arguments.hpp"
#include "cli_commands.hpp"
#include "interrupt_handler.hpp"
#include "platform/diagnostics.hpp"
#include "platform/failure_reason.hpp"
#include "platform/utf8_path.hpp"
#include "run/processing_run.hpp"
#include "run_exit_code.hpp"
#include "terminal_progress_sink.hpp"

namespace fs = std::filesystem;

namespace morwick::cli {
namespace {

// Runs one processing job from the terminal and turns its end into an exit code. The command words
// are first checked and sorted into RunArguments, a step that can end the command by itself with
// help or a usage error. Otherwise a results folder is settled, a RunRequest is built and
// carry_out_run does the work, reporting through an observer to a terminal sink. The request and
// the interrupt handler share one cancel flag. The outcome must be shown before the exit code is
// chosen, because a failed write of the results overrides it.
constexpr std::string_view kRunUsage =
    "Использование: morwick-cli run XML_DIR [SPREADSHEET] [--results DIR] [--no-archives]\n"
    "\n"
    "Полная обработка, как в окне программы: находит XML файлы в XML_DIR (со всеми\n"
    "вложенными папками), извлекает кадастровые номера, копирует файлы в папку\n"
    "результатов, сверяет номера со списком SPREADSHEET (.xlsx, .xls; необязательно),\n"
    "записывает обновленный список и отчет processing_report.txt. Пути берутся в точности\n"
    "как указаны: пробелы в начале и в конце пути не отбрасываются. XML файлы внутри ZIP\n"
    "архивов (и вложенных в них архивов) читаются без распаковки на диск.\n"
    "\n"
    "Реестр documents_register.xlsx в папке результатов: строка на каждый номер каждого\n"
    "документа - документ, его вид, дата и номер, отметка новейшего, имя копии, подпись,\n"
    "кто и когда подписал.\n"
    "\n"
    "При повторной обработке в ту же папку результатов копии сохраняют свои имена и\n"
    "никогда не ложатся рядом с чужой подписью; копии, реестр, отчет и обновленный\n"
    "список, которые не изменились бы, не переписываются; файлы прежних обработок не\n"
    "удаляются, отчет называет каждый.\n"
    "\n"
    "Параметры:\n"
    "  --results DIR   папка результатов (по умолчанию: папка \"results\" рядом с программой)\n"
    "  --no-archives   не открывать ZIP архивы\n"
    "  -h, --help      эта справка\n"
    "  --              дальше только пути (для путей, начинающихся с \"-\")\n"
    "\n"
    "Вывод: ход обработки на стандартный поток ошибок (строка с индикатором, когда это\n"
    "терминал, иначе по строке \"50% Извлечение кадастровых номеров...\" на каждое\n"
    "обновление), предупреждения (\"Предупреждение: ...\"), ошибки (\"Ошибка: ...\") и\n"
    "диагностика туда же; итоговое сообщение на стандартный вывод.\n"
    "\n"
    "Ctrl+C останавливает обработку перед следующим файлом или копией: готовые файлы\n"
    "остаются целыми, отчет о сделанном записывается, итоги выводятся (код 130).\n"
    "Повторное Ctrl+C завершает программу сразу.\n"
    "\n"
    "Одновременно в одну папку результатов пишет только одна обработка: пока другая\n"
    "обработка занимает папку, команда не ждет, а сразу завершается с кодом 2.\n"
    "Файлы в папке результатов никогда не удаляются, исходные файлы не изменяются.\n"
    "\n"
    "Коды завершения:\n"
    "  0  обработка завершена, итоги выведены\n"
    "  1  обработка остановлена предупреждением (нет XML файлов или кадастровых номеров)\n"
    "  2  ошибка: неверные параметры, папка результатов не создана или занята,\n"
    "     директория с XML файлами или файл списка не существует, сбой во время\n"
    "     обработки, итоги не удалось вывести\n"
    "  3  обработка завершена, итоги выведены, но часть файлов (копии, подписи,\n"
    "     обновленный список или отчет) записать не удалось: их число в строке\n"
    "     \"Файлов не удалось записать\", их имена и причины в конце отчета\n"
    "  4  обработка завершена, итоги выведены, но список не дал ни одного номера\n"
    "     (не книга Excel, нет колонки с номерами); причина в итогах\n"
    "  130 обработка прервана (Ctrl+C), отчет о сделанном записан, итоги выведены\n"
    "\n"
    "Пропущенные файлы и архивы (не XML, повреждены, обрезаны) не меняют код\n"
    "завершения: их число в итогах, имена и причины в конце отчета.\n";

// The flag beside each name tells whether the option takes a value: --results is followed by a
// folder, --no-archives stands alone. read_arguments looks the options up by these same spellings,
// so a renamed option must change in both places and in the usage text.
constexpr std::array<OptionSpec, 2> kOptions{{{"--results", true}, {"--no-archives", false}}};

struct RunArguments {
  std::string xml_directory;
  // Empty when no spreadsheet was named.
  std::string excel_file_path;
  // Unset selects the default folder; once set it is not empty, since read_arguments refuses an
  // empty value.
  std::optional<std::string> results_directory;
  bool read_archives = true;
};

// Writes by length, because a string_view need not end in a zero byte.
void print_text(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Writes to standard error directly, not through the sink; run_with calls it only before the run
// starts or after its outcome has been shown.
void print_error(std::string_view text) {
  print_text(stderr, "Ошибка: ");
  print_text(stderr, text);
  print_text(stderr, "\n");
}

// Asks about standard error because progress goes there: with standard output redirected to a
// file, the bar can still be drawn on the terminal.
bool stderr_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// Fills arguments; returns an exit code when the command ends here (help or a mistake).
std::optional<int> read_arguments(const std::vector<std::string>& raw, RunArguments& arguments) {
  const auto parsed_or_error = parse_arguments(raw, kOptions);
  // The parser returns either an error text or the parsed arguments, so std::get below is reached
  // only when it holds the latter.
  if (const auto* error = std::get_if<std::string>(&parsed_or_error)) return usage_error("run", *error, kRunUsage);
  const ParsedArguments& parsed = std::get<ParsedArguments>(parsed_or_error);
  // Tested before the paths are counted, so that a request for help without XML_DIR prints the
  // help and not an error.
  if (parsed.help) return print_help(kRunUsage);
  if (parsed.positionals.empty()) return usage_error("run", "не указана директория с XML файлами", kRunUsage);
  // Names the first path too many: for "run a b c d" that is c.
  if (parsed.positionals.size() > 2) return usage_error("run", "лишний параметр " + parsed.positionals[2], kRunUsage);
  arguments.xml_directory = parsed.positionals[0];
  if (parsed.positionals.size() == 2) arguments.excel_file_path = parsed.positionals[1];
  if (const auto results = parsed.options.find("--results"); results != parsed.options.end()) {
    // Without this check an empty value would count as a given folder and bypass the default.
    if (results->second.empty()) return usage_error("run", "параметру --results нужна папка", kRunUsage);
    arguments.results_directory = results->second;
  }
  arguments.read_archives = !parsed.has("--no-archives");
  // No exit code means go on; this differs from 0, which would end the command.
  return std::nullopt;
}

int run_with(const RunArguments& arguments) {
  TerminalProgressSink sink(stderr, stdout, stderr_is_terminal());
  // The writer comes from the sink, so this is declared after it and destroyed before it.
  DiagnosticWriterScope diagnostics(sink.diagnostic_writer());

  fs::path output_directory;
  try {
    output_directory = arguments.results_directory ? absolute_path_from_utf8(*arguments.results_directory)
                                                   : default_results_directory();
  } catch (const std::exception& failure) {
    print_error("не удалось определить папку результатов: " + describe_failure(failure));
    return kExitError;
  }

  // Paths are taken exactly as given: "data " is a folder of its own.
  RunRequest request{arguments.xml_directory, arguments.excel_file_path,
                     output_directory,        false,
                     arguments.read_archives, std::make_shared<std::atomic<bool>>(false)};
  request.process_ends_after_run = true;
  // Declared outside the block below so that it outlives the interrupt handler and the observer.
  RunOutcome outcome;
  {
    // Shares the request's cancel flag. The block limits the handler to the run itself: it is gone
    // before the outcome is shown.
    const InterruptHandler interrupts(request.cancel_flag);
    ProgressSinkObserver observer(sink);
    outcome = carry_out_run(request, observer);
  }
  show_run_outcome(outcome, sink);
  // Meaningful only after show_run_outcome, which gives the sink its results to write. A failure
  // here replaces the run's own code, so even a cancelled run returns 2 instead of 130.
  if (sink.results_write_failed()) {
    print_error("не удалось записать результат");
    return kExitError;
  }
  return exit_code_of(outcome);
}

}  // namespace

int run_run_command(const std::vector<std::string>& raw_arguments) {
  RunArguments arguments;
  // Tests whether a code is present, not its value, so a present code of 0 also ends the command
  // here.
  if (const std::optional<int> exit_code = read_arguments(raw_arguments, arguments)) return *exit_code;
  return run_with(arguments);
}

}  // namespace morwick::cli
