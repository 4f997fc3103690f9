// A document's bytes on their way to the scanner, fed to its signatures' digests as they pass,
// so that checking the signatures costs no second reading of the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "signatures/document_signatures.hpp"
#include "xml/byte_source.hpp"

namespace morwick {

class DigestingSource : public ByteSource {
 public:
  // inner and signatures must outlive this source.
  DigestingSource(ByteSource& inner, DocumentSignatures& signatures) : inner_(inner), signatures_(signatures) {}

  std::size_t read(char* buffer, std::size_t size) override;
  bool rewindable() const override { return inner_.rewindable(); }
  // The digests start again with the document.
  void rewind() override;
  std::optional<std::uint64_t> known_size() const override { return inner_.known_size(); }
  // The digests are work of their own: a source of some size is worth reading ahead on
  // another thread, which then takes them while the scanner reads.
  std::uint64_t costly_read_bytes() const override;
  // None: a document read in parts would pass its bytes out of order, and the digests need
  // them in order. The document is read in one pass, its digests on another thread.
  std::unique_ptr<ByteSource> open_at(std::uint64_t /*offset*/) const override { return nullptr; }

  // Reads what the scanner left unread (a reader may stop at the end of the root element),
  // so that the digests are over every byte of the document. Throws like read().
  void read_to_end();

 private:
  ByteSource& inner_;
  DocumentSignatures& signatures_;
};

}  // namespace morwick
