#include "scan_json.hpp"

#include <nlohmann/json.hpp>

#include "platform/utf8_path.hpp"
#include "seeker/seeker_statistics.hpp"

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

std::string scan_to_json(const DocumentList& documents) {
  Json files = Json::array();
  Json records = Json::array();
  for (const Document& document : documents) {
    Json file = {{"path", document.display_path}, {"numbers", Json::array()}};
    for (const std::string& number : document.numbers()) {
      file["numbers"].push_back(number);
      records.push_back({{"number", number}, {"file_path", document.display_path}});
    }
    if (document.reading && document.reading->status == ExtractionOutcome::Status::failed) {
      file["error"] = document.reading->error;
    }
    add_storage(file, document.stored);
    files.push_back(std::move(file));
  }
  Json statistics = Json::object();
  for (const auto& [key, count] : statistics_of(documents).entries()) statistics[std::string(key)] = count;

  const Json scan = {
      {"files", std::move(files)}, {"records", std::move(records)}, {"statistics", std::move(statistics)}};
  // File names need not be valid UTF-8; such bytes become U+FFFD rather than failing the output.
  return scan.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace morwick::cli
