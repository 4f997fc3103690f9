/*
 * Passes reads through to the inner source and hands the same bytes to the signatures' digests,
 * rewinding both together so that they stay in step.
 */
#include "signatures/digesting_source.hpp"

#include <algorithm>
#include <vector>

namespace morwick {

std::size_t DigestingSource::read(char* buffer, std::size_t size) {
  const std::size_t count = inner_.read(buffer, size);
  signatures_.add(buffer, count);
  return count;
}

void DigestingSource::rewind() {
  inner_.rewind();
  signatures_.restart();
}

std::uint64_t DigestingSource::costly_read_bytes() const {
  return std::max(inner_.costly_read_bytes(), known_size().value_or(0));
}

void DigestingSource::read_to_end() {
  std::vector<char> buffer(64 * 1024);
  // read() already feeds the digests, so the buffer is simply overwritten until a count of 0.
  while (read(buffer.data(), buffer.size()) != 0) {
  }
}

}  // namespace morwick
