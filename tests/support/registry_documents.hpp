// Small registry-like documents for the tests that write XML trees.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace morwick::testing {

// A land extract carrying the given numbers, one "cad_number" element each.
inline std::string extract_holding(std::initializer_list<std::string_view> numbers) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<extract_about_property_land><common_data>";
  for (std::string_view number : numbers) xml += "<cad_number>" + std::string(number) + "</cad_number>";
  xml += "</common_data></extract_about_property_land>\n";
  return xml;
}

// Documents that cannot be parsed: each must give the file's diagnostic line.
inline const char* const kBrokenDocuments[] = {
    "",
    "not XML, although it mentions 21:04:0501002:37",
    "<extract><cad_number>21:04:0501002:37</cad_number>",
};

}  // namespace morwick::testing
