// Feeds any bytes to the reader of the record of earlier copies, which a person or another
// program may have edited or cut short in the results folder. A record it takes must come
// back from its own text unchanged, and every copy in it must be found by its name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "copies/copy_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const morwick::CopyRecord record = morwick::CopyRecord::parse(text);
  if (record.state() != morwick::CopyRecord::State::read) return 0;
  for (const auto& [folder, copy] : record.copies()) {
    if (record.find(folder, copy->name()) != copy) std::abort();
  }
  const std::string written = record.text();
  const morwick::CopyRecord again = morwick::CopyRecord::parse(written);
  if (again.state() != morwick::CopyRecord::State::read || again.text() != written) std::abort();
  return 0;
}
