#include "copies/copy_plans.hpp"

#include <algorithm>

#include "copies/copy_name_registry.hpp"
#include "copies/fitting_copy_name.hpp"
#include "copies/signature_copy_name.hpp"
#include "platform/ordered_parallel_map.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

namespace {

// Whether before lets document take name.
bool may_take(const CopyFolderBefore* before, const Document& document, std::string_view name) {
  // The signatures' names follow from the copy's name, so they are worked out anew for each
  // candidate; without before, every name is free.
  return before == nullptr || before->may_take(name, document.place, signature_copy_names(document, name));
}

}  // namespace

std::vector<std::string> signature_copy_names(const Document& document, std::string_view copy_name) {
  std::vector<std::string> names;
  for (const SignatureItem& signature : document.stored.signatures) {
    names.push_back(signature_copy_name(copy_name, signature.form));
  }
  return names;
}

CopyRequests plan_copies_of_all(const DocumentList& documents, const NumberSet* numbers,
                                const CopyFolderBefore* before) {
  const auto wanted = [numbers](const std::string& number) { return numbers == nullptr || numbers->contains(number); };
  // Each document's names take their places in one list, one after another.
  std::vector<std::size_t> first_of_document(documents.size() + 1, 0);
  parallel_for(documents.size(), 256, 0, [&](std::size_t d) {
    const NumberSet& document_numbers = documents[d].numbers();
    first_of_document[d + 1] =
        static_cast<std::size_t>(std::count_if(document_numbers.begin(), document_numbers.end(), wanted));
  });
  for (std::size_t d = 0; d < documents.size(); ++d) first_of_document[d + 1] += first_of_document[d];
  const std::size_t count = first_of_document.back();

  // Each document's first name for each of its numbers, and whether the folder as found lets it
  // take that name, made on all cores: a name is a few strings and a look-up or two, and most
  // documents keep their first names. Which names this round took is settled after, in order.
  // Each thread keeps the names it made in an arena of its own; the names chosen in order go
  // into the first.
  struct FirstName {
    const std::string* number;
    DocumentIndex document;
    std::string_view name;
    std::size_t hash;  // of name, without letter case
    bool free_before;
  };
  std::vector<FirstName> first_names(count);
  CopyRequests requests;
  requests.names.resize(1 + parallel_workers(documents.size(), 64, 0));
  parallel_for_workers(documents.size(), 64, 0, [&](std::size_t d, unsigned worker) {
    TextArena& names = requests.names[1 + worker];
    const Document& document = documents[d];
    const std::string source_name = file_name_of(document.display_path);
    const std::size_t limit = copy_name_limit(document.stored);
    std::size_t k = first_of_document[d];
    for (const std::string& number : document.numbers()) {
      if (!wanted(number)) continue;
      const std::string name = fitting_copy_name(number, source_name, 1, limit);
      first_names[k++] = {&number, d, names.keep(name), CopyNameRegistry::name_of(name).hash,
                          may_take(before, document, name)};
    }
  });
  CopyNameRegistry registry;
  registry.reserve(count);
  for (FirstName& first : first_names) {
    const Document& document = documents[first.document];
    CopyNameRegistry::Name name{first.name, first.hash};
    if (!first.free_before || !registry.free_for(name, document.display_path)) {
      const auto free_for_document = [&](std::string_view other) { return may_take(before, document, other); };
      first.name = requests.names.front().keep(registry.choose(*first.number, file_name_of(document.display_path),
                                                               document.display_path, copy_name_limit(document.stored),
                                                               free_for_document));
      name = CopyNameRegistry::name_of(first.name);
    }
    registry.mark_written(name, document.display_path);
  }
  requests.list.reserve(count);
  for (const FirstName& first : first_names) requests.list.push_back({*first.number, first.document, first.name});
  return requests;
}

CopyRequests plan_matching_copies(const DocumentList& documents, const FirstDocuments& first_documents,
                                  const NumberSet& matching_numbers, const CopyFolderBefore* before) {
  std::vector<std::pair<const std::string*, DocumentIndex>> numbers;  // each with its first document
  for (const std::string& number : matching_numbers) {
    if (const std::optional<DocumentIndex> d = first_documents.find(number)) numbers.emplace_back(&number, *d);
  }
  // Each number's names begin with the number: numbers never share one, so that each is
  // named on its own, on all cores.
  std::vector<std::string> names(numbers.size());
  parallel_for(numbers.size(), 64, 0, [&](std::size_t k) {
    const std::string& number = *numbers[k].first;
    const Document& document = documents[numbers[k].second];
    std::string name;
    for (unsigned long n = 1;; ++n) {
      name = fitting_copy_name(number, file_name_of(document.display_path), n, copy_name_limit(document.stored));
      if (may_take(before, document, name)) break;
    }
    names[k] = std::move(name);
  });
  CopyRequests requests;
  requests.list.reserve(numbers.size());
  for (std::size_t k = 0; k < numbers.size(); ++k) requests.add(*numbers[k].first, numbers[k].second, names[k]);
  return requests;
}

}  // namespace morwick
