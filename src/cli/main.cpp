// morwick-cli: finds cadastral numbers in registry XML files from the terminal.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli_arguments.hpp"
#include "cli_commands.hpp"
#include "platform/console.hpp"
#include "platform/local_time_zone.hpp"

namespace {

// Shown for a missing or unknown command as well as for help; a command added to the dispatch in
// main needs its entry here too.
constexpr std::string_view kUsage =
    "Использование: morwick-cli КОМАНДА [ПАРАМЕТРЫ]\n"
    "\n"
    "Команды:\n"
    "  scan DIR [--json] [--jobs N] [--no-archives]\n"
    "      найти XML файлы в DIR (и в ZIP архивах) и вывести их кадастровые номера\n"
    "  list SPREADSHEET\n"
    "      вывести номера из списка (.xlsx, .xls)\n"
    "  run XML_DIR [SPREADSHEET] [--results DIR] [--no-archives]\n"
    "      полная обработка: копии, обновленный список, отчет\n"
    "\n"
    "ZIP архивы (выписки в том виде, как их выдает Росреестр) читаются без распаковки на\n"
    "диск; --no-archives оставляет их в стороне.\n"
    "\n"
    "morwick-cli КОМАНДА --help (или /?) описывает параметры команды.\n";

}  // namespace

int main(int argc, char** argv) {
  // Both preparations come before any argument is looked at, so every path below, the usage text
  // included, runs after them.
  morwick::prepare_console();
  morwick::settle_local_time_zone();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Asking for help is a success: standard output and code 0. Giving no command is a mistake:
  // standard error and code 2.
  if (arguments.empty() || morwick::cli::is_help_argument(arguments[0])) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), arguments.empty() ? stderr : stdout);
    return arguments.empty() ? 2 : 0;
  }
  const std::string command = arguments[0];
  // The sub-commands expect only what follows their name; left in, "scan" would be parsed as the
  // first positional.
  arguments.erase(arguments.begin());
  if (command == "scan") return morwick::cli::run_scan_command(arguments);
  if (command == "list") return morwick::cli::run_list_command(arguments);
  if (command == "run") return morwick::cli::run_run_command(arguments);
  std::fprintf(stderr, "Неизвестная команда: %s\n\n", command.c_str());
  std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
  return 2;
}
