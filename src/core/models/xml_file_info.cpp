#include "models/xml_file_info.hpp"

#include <exception>
#include <optional>
#include <system_error>

#include "platform/diagnostics.hpp"
#include "platform/failure_reason.hpp"
#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "text/cadastral_number.hpp"
#include "text/unicode_text.hpp"
#include "xml/byte_source.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace morwick {

XMLFileInfo::XMLFileInfo(std::string file_path) : file_path_text_(path_to_utf8(path_from_utf8(file_path))) {}

std::filesystem::path XMLFileInfo::file_path() const { return path_from_utf8(file_path_text_); }

NumberSet XMLFileInfo::extract_cadastral_numbers() {
  CadastralNumberSearch search;
  return store_outcome(read_cadastral_numbers(search));
}

ExtractionOutcome XMLFileInfo::read_cadastral_numbers(CadastralNumberSearch& search, unsigned threads) const {
  return read_xml_file_numbers(file_path(), search, threads);
}

ExtractionOutcome read_xml_file_numbers(const std::filesystem::path& path, CadastralNumberSearch& search,
                                        unsigned threads) {
  return read_xml_file(path, [&](ByteSource& source) {
    return scan_cadastral_document(source, search, xml_scan_path_from_environment(), threads);
  });
}

ExtractionOutcome read_xml_file(const std::filesystem::path& path,
                                const std::function<ScannedDocument(ByteSource&)>& scan) {
  // The file is opened first, and looked at only when that fails, which spares a status
  // call per file. A broken link is a missing file; a failing test (no permission to look)
  // is not, and reaches the caller; any other failure to open is the document's.
  std::optional<FileByteSource> source;
  try {
    source.emplace(path);
  } catch (const std::system_error&) {
    if (!exists_following_links(path)) return {ExtractionOutcome::Status::file_missing, {}, {}, {}, {}, {}};
  }
  return outcome_of([&] {
    if (!source) source.emplace(path);
    return scan(*source);
  });
}

const NumberSet& XMLFileInfo::store_outcome(ExtractionOutcome outcome) {
  static const NumberSet kNone;
  switch (outcome.status) {
    case ExtractionOutcome::Status::extracted:
      // Moved, not copied: a plan of territory holds tens of thousands of numbers.
      cadastral_numbers_ = std::move(outcome.numbers);
      return cadastral_numbers_;
    case ExtractionOutcome::Status::failed:
      write_diagnostic("Ошибка при обработке файла " + file_path_text() + ": " + outcome.error);
      return kNone;
    case ExtractionOutcome::Status::file_missing:
      break;
  }
  return kNone;
}

bool XMLFileInfo::_is_valid_cadastral_number(std::optional<std::string_view> text) {
  if (!text || text->empty()) return false;
  return is_well_formed_after_trim(*text);
}

std::string XMLFileInfo::to_string() const {
  return "XML файл: " + path_to_utf8(file_path().filename()) +
         ", номеров: " + std::to_string(cadastral_numbers_.size());
}

}  // namespace morwick
