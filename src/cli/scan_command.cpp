// morwick-cli scan: lists the XML files under a folder and prints their numbers.
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_arguments.hpp"
#include "cli_commands.hpp"
#include "platform/diagnostics.hpp"
#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "scan_json.hpp"
#include "seeker/document_reading.hpp"
#include "seeker/document_walk.hpp"
#include "text/escaped_field.hpp"

namespace morwick::cli {
namespace {

constexpr std::string_view kUsage =
    "Использование: morwick-cli scan DIR [--json] [--jobs N] [--no-archives]\n"
    "\n"
    "Находит XML файлы в DIR и во всех его подпапках (имена *.xml в любом регистре;\n"
    "ссылки на папки не раскрываются), извлекает из каждого кадастровые номера и выводит\n"
    "по строке на каждую пару номера и файла: путь_к_файлу<TAB>номер. Файлы идут в порядке\n"
    "обхода, номера одного файла - по возрастанию. Файлы никуда не копируются.\n"
    "Путь, в котором есть табуляция или перевод строки, выводится с ними в виде \\t, \\n\n"
    "и \\r, а каждая обратная косая черта в нем - в виде \\\\; остальные пути выводятся\n"
    "без изменений. Точный текст любого пути дает --json.\n"
    "XML файлы внутри ZIP архивов (*.zip, и вложенных в них архивов) читаются без\n"
    "распаковки на диск; их путь - путь архива и путь внутри него.\n"
    "\n"
    "Параметры:\n"
    "  --json      вывести один объект JSON: files (path, numbers и error для файла,\n"
    "              который не удалось прочитать; archives и member для файла внутри\n"
    "              архивов; signatures), records (number, file_path) и statistics\n"
    "  --jobs N    число потоков для чтения файлов; 0 - все ядра (по умолчанию)\n"
    "  --no-archives  не открывать ZIP архивы\n"
    "  -h, --help  эта справка\n"
    "\n"
    "Диагностические строки выводятся в стандартный поток ошибок.\n"
    "Код возврата: 0 - готово, 1 - директории нет, обход прервался или результат не удалось\n"
    "записать, 2 - неверные параметры.\n";

constexpr std::array<OptionSpec, 3> kOptions{{{"--json", false}, {"--jobs", true}, {"--no-archives", false}}};

void write_text(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// A path as one field of a line: a tab, a line feed or a carriage return would break the
// record, so a path holding one is written with backslash escapes (and its backslashes
// doubled); every other path is written unchanged.
void write_path_field(std::string_view path) {
  // One pass over the path (find_first_of would search the three characters at each byte).
  const bool breaks_record =
      std::any_of(path.begin(), path.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  if (!breaks_record) return write_text(path);
  std::string field;
  append_escaped_field(field, path);
  write_text(field);
}

// One line per number and document: documents in walk order, numbers in code-point order.
void print_records(const DocumentList& documents) {
  for (const Document& document : documents) {
    for (const std::string& number : document.numbers()) {
      write_path_field(document.display_path);
      std::fputc('\t', stdout);
      write_text(number);
      std::fputc('\n', stdout);
    }
  }
}

}  // namespace

int run_scan_command(const std::vector<std::string>& arguments) {
  const auto parsed_or_error = parse_arguments(arguments, kOptions);
  if (const auto* error = std::get_if<std::string>(&parsed_or_error)) return usage_error("scan", *error, kUsage);
  const ParsedArguments& parsed = std::get<ParsedArguments>(parsed_or_error);
  if (parsed.help) return print_help(kUsage);
  if (parsed.positionals.size() != 1) return usage_error("scan", "нужна ровно одна директория DIR", kUsage);
  unsigned jobs = 0;
  if (parsed.has("--jobs")) {
    const std::optional<unsigned> count = parse_count(parsed.options.find("--jobs")->second, 0, 1024);
    if (!count) return usage_error("scan", "--jobs ждет целое число от 0 до 1024", kUsage);
    jobs = *count;
  }
  const bool as_json = parsed.has("--json");
  const std::string& directory = parsed.positionals[0];

  set_diagnostic_writer(standard_error_writer());
  // Hundreds of thousands of lines: let stdio gather them into large writes.
  static char output_buffer[1 << 20];
  std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);

  DocumentList documents;
  try {
    WalkedDocumentList walked =
        walk_documents({folder_from_utf8(directory), {}, !parsed.has("--no-archives"), jobs, nullptr, false});
    // The walk has written the line about a missing directory.
    if (walked.documents.empty() && !exists_following_links(path_from_utf8(directory))) return 1;
    documents = std::move(walked.documents);
    // The scan lists numbers, not what signatures are worth: it checks none.
    read_documents(documents, {jobs, nullptr, {}, false});
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Ошибка: %s\n", failure.what());
    return 1;
  }

  if (as_json) {
    write_text(scan_to_json(documents));
  } else {
    print_records(documents);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("Ошибка: не удалось записать результат\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace morwick::cli
