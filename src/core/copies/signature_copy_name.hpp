// The names of signatures' copies: a document's copy takes its signatures along, each
// named after the copy as the signature was named after its document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "archive/detached_signature.hpp"
#include "archive/stored_item.hpp"

namespace morwick {

// How many bytes a signature's copy name may be longer than its document's copy name
// (".sig" appended, or ".xml" becoming "_xml.sig").
inline constexpr std::size_t kMaxSignatureNameGrowth = 4;

// The name of the signature's copy beside the document's copy named copy_name:
// "21_04_0501002_37_report.xml" gives "21_04_0501002_37_report.xml.sig".
std::string signature_copy_name(std::string_view copy_name, const SignatureForm& form);

// The longest copy name the document may have: one that leaves room for its signatures'
// copy names, which follow it.
std::size_t copy_name_limit(const StoredDocument& document);

}  // namespace morwick
