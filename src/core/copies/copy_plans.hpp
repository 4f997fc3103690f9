// The two rounds of copies a run makes, planned from its documents: the copies of all into
// "all_xml_files" and the copies of the listed numbers into "matching_cadastral_files".
#pragma once

#include <filesystem>
#include <vector>

#include "copies/copy_folder_before.hpp"
#include "copies/copy_round.hpp"
#include "documents/document.hpp"
#include "documents/first_documents.hpp"
#include "text/number_set.hpp"

namespace morwick {

// One copy per number of numbers (every number, when null) and document holding it, in
// document order and, within a document, in code-point order of the numbers (the order of the
// records), each under its copy name: shortened when too long, numbered "(2)",
// "(3)", ... when another document's copy took the name in this round. A name that before
// (the folder as the run found it, when given) does not let the document take is passed over
// like a name taken in this round.
CopyRequests plan_copies_of_all(const DocumentList& documents, const NumberSet* numbers,
                                const CopyFolderBefore* before = nullptr);

// One copy for each number of matching_numbers (in code-point order) that first_documents
// holds, of its first document, under its copy name, shortened when too long,
// numbered "(2)", "(3)", ... when before does not let the document take it.
CopyRequests plan_matching_copies(const DocumentList& documents, const FirstDocuments& first_documents,
                                  const NumberSet& matching_numbers, const CopyFolderBefore* before = nullptr);

// The names of the document's signatures' copies beside its copy named copy_name.
std::vector<std::string> signature_copy_names(const Document& document, std::string_view copy_name);

}  // namespace morwick
