// Feeds arbitrary bytes to the signature check as a detached signature and as its document:
// the first two bytes give the signature's length (big-endian), the signature follows and the
// rest is the document, read through the digesting source in pieces. Any crash, leak,
// sanitizer report or exception is a fault; so is an outcome without one of the register's texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "signatures/digesting_source.hpp"
#include "signatures/document_signatures.hpp"
#include "signatures/signature_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t declared = (std::size_t{data[0]} << 8) | data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t signature_size = declared < rest.size() ? declared : rest.size();
  const std::string signature(rest.substr(0, signature_size));
  morwick::MemoryByteSource document{std::string(rest.substr(signature_size))};

  // The same signature twice: each is checked on its own, over the same digest.
  morwick::DocumentSignatures signatures({signature, signature});
  morwick::DigestingSource source(document, signatures);
  char piece[7];
  if (source.read(piece, sizeof piece) > 0) source.rewind();
  source.read_to_end();
  for (const morwick::SignatureCheck& check : signatures.finish()) {
    const std::string_view text = morwick::signature_verdict_text(&check);
    if (text != "действительна" && text != "не соответствует документу" && text != "не читается") std::abort();
  }
  return 0;
}
