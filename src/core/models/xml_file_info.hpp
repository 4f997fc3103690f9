// One XML file found under the chosen directory, and the cadastral numbers it carries.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "documents/extraction_outcome.hpp"
#include "text/number_set.hpp"

namespace morwick {

class ByteSource;
class CadastralNumberSearch;
struct ScannedDocument;

// Reads the numbers of the XML file at path (touches nothing else; any thread). A file that
// is gone is missing; a failing existence test (no permission to look) reaches the caller;
// any other failure is the outcome's. threads: how many threads one large document may be
// read on.
ExtractionOutcome read_xml_file_numbers(const std::filesystem::path& path, CadastralNumberSearch& search,
                                        unsigned threads = 1);

// The same with the file's bytes read by scan (the numbers with the signatures' digests).
ExtractionOutcome read_xml_file(const std::filesystem::path& path,
                                const std::function<ScannedDocument(ByteSource&)>& scan);

class XMLFileInfo {
 public:
  // Stores the path; touches no file.
  explicit XMLFileInfo(std::string file_path);

  std::filesystem::path file_path() const;
  // The path in the platform's text form.
  const std::string& file_path_text() const { return file_path_text_; }
  // The numbers of the last successful extraction (empty until then).
  const NumberSet& cadastral_numbers() const { return cadastral_numbers_; }

  // Required by the class's interface; the seeker uses the two halves below instead.
  // Reads the file and returns its numbers. A missing file gives an empty set and no
  // diagnostic; a failure gives the line "Ошибка при обработке файла {file_path}: {error}"
  // and an empty set; in both cases the stored numbers stay as they were.
  // A failure of the existence test itself reaches the caller.
  NumberSet extract_cadastral_numbers();

  // The two halves of extract_cadastral_numbers: reading (touches nothing in the object,
  // may run on any thread) and storing (writes the diagnostic; call in list order).
  // threads: how many threads one large document may be read on. store_outcome gives the
  // numbers it stored, or an empty set; the reference lasts until the next extraction.
  ExtractionOutcome read_cadastral_numbers(CadastralNumberSearch& search, unsigned threads = 1) const;
  const NumberSet& store_outcome(ExtractionOutcome outcome);

  // Required by the class's interface; the scanner applies the same test itself.
  // False when the text is absent or empty; otherwise whether the trimmed text is
  // a well-formed cadastral number.
  static bool _is_valid_cadastral_number(std::optional<std::string_view> text);

  // The interface requires a text form; nothing in the program reads it.
  // "XML файл: {name}, номеров: {count}"
  std::string to_string() const;

 private:
  // Held as text: a path object also holds each of its components, which for the file
  // list of a large folder costs more than the text itself.
  std::string file_path_text_;
  NumberSet cadastral_numbers_;
};

}  // namespace morwick
