#include "scan_json.hpp"

#include <nlohmann/json.hpp>

#include "platform/utf8_path.hpp"

namespace morwick::cli {
namespace {

using Json = nlohmann::ordered_json;

// For a document inside archives: the outermost archive's path and the path of each nested
// archive inside its parent ("archives"), and the document's path in the last ("member").
// For every document: the paths of its signatures.
void add_storage(Json& file, const StoredDocument& document) {
  if (document.item.in_archive()) {
    Json archives = Json::array({document.item.file});
    for (std::size_t step = 0; step + 1 < document.item.steps.size(); ++step) {
      archives.push_back(document.item.steps[step].path);
    }
    file["archives"] = std::move(archives);
    file["member"] = document.item.steps.back().path;
  }
  Json signatures = Json::array();
  for (const SignatureItem& signature : document.signatures) signatures.push_back(display_path(signature.item));
  file["signatures"] = std::move(signatures);
}

}  // namespace

std::string scan_to_json(const FileSeeker& seeker, const std::vector<std::optional<std::string>>& file_errors) {
  Json files = Json::array();
  const std::vector<XMLFileInfo>& listed = seeker.xml_files();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    Json file = {{"path", listed[i].file_path_text()}, {"numbers", Json::array()}};
    for (const std::string& number : listed[i].cadastral_numbers()) file["numbers"].push_back(number);
    if (i < file_errors.size() && file_errors[i]) file["error"] = *file_errors[i];
    if (i < seeker.documents().size()) add_storage(file, seeker.documents()[i]);
    files.push_back(std::move(file));
  }
  Json records = Json::array();
  for (const CadastralRecord& record : seeker.cadastral_records()) {
    records.push_back({{"number", record.number()}, {"file_path", record.file_path()}});
  }
  Json statistics = Json::object();
  for (const auto& [key, count] : seeker.get_statistics().entries()) statistics[std::string(key)] = count;

  const Json scan = {
      {"files", std::move(files)}, {"records", std::move(records)}, {"statistics", std::move(statistics)}};
  // File names need not be valid UTF-8; such bytes become U+FFFD rather than failing the output.
  return scan.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace morwick::cli
