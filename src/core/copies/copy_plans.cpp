#include "copies/copy_plans.hpp"

#include "copies/copy_name_registry.hpp"
#include "copies/fitting_copy_name.hpp"
#include "copies/signature_copy_name.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

std::vector<CopyRequest> plan_copies_of_all(const DocumentList& documents, const NumberSet& numbers,
                                            const fs::path& folder) {
  std::vector<CopyRequest> requests;
  CopyNameRegistry names;
  for (DocumentIndex d = 0; d < documents.size(); ++d) {
    const Document& document = documents[d];
    for (const std::string& number : document.numbers()) {
      if (!numbers.contains(number)) continue;
      const std::string name = names.choose(number, file_name_of(document.display_path), document.display_path,
                                            copy_name_limit(document.stored));
      names.mark_written(name, document.display_path);
      requests.push_back({number, d, folder / path_from_utf8(name)});
    }
  }
  return requests;
}

std::vector<CopyRequest> plan_matching_copies(const DocumentList& documents, const FirstDocuments& first_documents,
                                              const NumberSet& matching_numbers, const fs::path& folder) {
  std::vector<CopyRequest> requests;
  for (const std::string& number : matching_numbers) {
    const std::optional<DocumentIndex> d = first_documents.find(number);
    if (!d) continue;
    const Document& document = documents[*d];
    const std::string name =
        fitting_copy_name(number, file_name_of(document.display_path), 1, copy_name_limit(document.stored));
    requests.push_back({number, *d, folder / path_from_utf8(name)});
  }
  return requests;
}

}  // namespace morwick
