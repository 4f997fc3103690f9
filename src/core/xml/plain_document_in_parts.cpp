#include "xml/plain_document_in_parts.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "text/cadastral_number.hpp"
#include "xml/plain_document_part.hpp"

namespace morwick {
namespace {

// How far past an even share a part looks for a tag to start at.
constexpr std::size_t kTagSearchBytes = 64 * 1024;

// A document is cut into up to this many parts per thread, which the threads take in turn,
// so that a slower core (an efficiency core, or one shared with other work) reads fewer of
// them instead of holding up the rest.
constexpr std::uint64_t kPartsPerThread = 4;

// The first offset at or after `from` where a start or an end tag seems to begin (it may
// lie in a comment or a CDATA section: the joining finds that out); none past the window.
std::optional<std::uint64_t> tag_start_from(const ByteSource& source, std::uint64_t from) {
  const std::unique_ptr<ByteSource> bytes = source.open_at(from);
  if (!bytes) return std::nullopt;
  std::string window(kTagSearchBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < window.size()) {
    const std::size_t count = bytes->read(window.data() + filled, window.size() - filled);
    if (count == 0) break;
    filled += count;
  }
  for (std::size_t i = 0; i + 1 < filled; ++i) {
    if (window[i] == '<' && starts_plain_tag(window[i + 1])) return from + i;
  }
  return std::nullopt;
}

// The parts' requests: each but the last ends at the first tag from the next one's share.
std::vector<PlainPartRequest> plan_parts(const ByteSource& source, const std::vector<std::uint64_t>& share_starts,
                                         std::size_t buffer_bytes) {
  std::vector<PlainPartRequest> requests(1);
  requests.front().buffer_bytes = buffer_bytes;
  for (const std::uint64_t share_start : share_starts) {
    const std::optional<std::uint64_t> begin = tag_start_from(source, share_start);
    if (!begin || *begin <= requests.back().begin) continue;
    requests.back().stop_at = share_start;
    PlainPartRequest request;
    request.begin = *begin;
    request.buffer_bytes = buffer_bytes;
    requests.push_back(std::move(request));
  }
  return requests;
}

// The names of the open elements, outermost first.
std::vector<std::string> names_of(const std::vector<OpenedElement>& open) {
  std::vector<std::string> names;
  for (const OpenedElement& element : open) names.push_back(element.name);
  return names;
}

// The parts' numbers and facts when they fit together as one document read whole would; see
// the header.
std::optional<ScannedDocument> join_parts(const std::vector<PlainPartRequest>& requests,
                                          std::vector<PlainPartResult>& parts) {
  std::vector<OpenedElement> open;  // the elements open where the next part begins
  NumberSet numbers;
  std::vector<FactCandidate> fact_candidates;  // with their whole paths
  std::unordered_set<std::string> names;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    PlainPartResult& part = parts[k];
    if (!part.taken) return std::nullopt;
    if (k > 0) {
      const PlainPartResult& before = parts[k - 1];
      if (before.at_document_end || before.end != requests[k].begin) return std::nullopt;
      // The root is open, and its namespaces, which the part was given, are the only ones.
      if (open.empty()) return std::nullopt;
      const bool others_declare = std::any_of(open.begin() + 1, open.end(),
                                              [](const OpenedElement& element) { return element.declares_namespaces; });
      if (others_declare) return std::nullopt;
      if (static_cast<std::ptrdiff_t>(open.size()) + part.deepest_start >=
          static_cast<std::ptrdiff_t>(kPlainDocumentMaxDepth)) {
        return std::nullopt;
      }
      const std::vector<std::string> open_names = names_of(open);
      for (FactCandidate& candidate : part.fact_candidates) {
        std::optional<std::vector<std::string>> path = whole_path_of(candidate, open_names);
        if (path) fact_candidates.push_back({1, std::move(*path), std::move(candidate.text)});
      }
      for (const std::string& name : part.closed_outer) {
        if (open.empty() || open.back().name != name) return std::nullopt;
        open.pop_back();
      }
      // Where the part closed the root, the document ends in it with nothing but an epilog.
      if (open.empty() &&
          (!part.at_document_end || !part.left_open.empty() || !part.only_epilog_after_last_outer_close)) {
        return std::nullopt;
      }
    }
    if (k == 0) fact_candidates = std::move(part.fact_candidates);
    open.insert(open.end(), part.left_open.begin(), part.left_open.end());
    numbers.merge(part.numbers);
    names.merge(part.distinct_names);
  }
  if (!parts.back().at_document_end || !open.empty()) return std::nullopt;
  std::size_t name_bytes = 0;
  for (const std::string& name : names) name_bytes += name.size() + kDistinctNameOverhead;
  if (name_bytes > kPlainDocumentMaxDistinctNameBytes) return std::nullopt;
  return ScannedDocument{std::move(numbers), document_facts_from(fact_candidates)};
}

// Joins the threads it holds however it is left.
class PartThreads {
 public:
  ~PartThreads() {
    for (std::thread& thread : threads_) thread.join();
  }
  template <typename Work>
  void start(Work&& work) {
    threads_.emplace_back(std::forward<Work>(work));
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

std::optional<ScannedDocument> scan_plain_document_in_parts(const ByteSource& source, unsigned threads,
                                                            CadastralNumberSearch& search, std::uint64_t part_bytes) {
  if (threads < 2 || part_bytes == 0) return std::nullopt;
  const std::optional<std::uint64_t> size = source.known_size();
  if (!size) return std::nullopt;
  const std::uint64_t parts = std::min<std::uint64_t>(std::uint64_t{threads} * kPartsPerThread, *size / part_bytes);
  std::vector<std::uint64_t> share_starts;
  for (std::uint64_t k = 1; k < parts; ++k) share_starts.push_back(*size / parts * k);
  return scan_plain_document_split_at(source, share_starts, search, kPlainDocumentBufferBytes, threads);
}

std::optional<ScannedDocument> scan_plain_document_split_at(const ByteSource& source,
                                                            const std::vector<std::uint64_t>& share_starts,
                                                            CadastralNumberSearch& search, std::size_t buffer_bytes,
                                                            unsigned threads) {
  try {
    std::vector<PlainPartRequest> requests = plan_parts(source, share_starts, buffer_bytes);
    if (requests.size() < 2) return std::nullopt;
    std::vector<PlainPartResult> results(requests.size());
    std::atomic<std::size_t> next_part{1};
    std::atomic<bool> given_up{false};
    const auto read_part = [&](std::size_t k, CadastralNumberSearch& part_search) {
      try {
        const std::unique_ptr<ByteSource> bytes = source.open_at(requests[k].begin);
        if (bytes) results[k] = scan_plain_document_part(*bytes, requests[k], part_search);
      } catch (const std::exception&) {
        results[k] = {};
      }
      // One part that is not taken leaves the whole document to the one-thread reader.
      if (!results[k].taken) given_up = true;
    };
    // Takes the parts after the first in turn until none is left: a thread on a faster core
    // reads more of them.
    const auto read_parts_left = [&](CadastralNumberSearch& part_search) {
      for (std::size_t k = next_part++; k < requests.size() && !given_up; k = next_part++) read_part(k, part_search);
    };
    bool root_opened = false;
    {
      PartThreads others;
      // The other parts start once the root element's namespaces are known.
      requests.front().on_root_open = [&](const std::vector<NamespaceBinding>& root_bindings) {
        root_opened = true;
        for (std::size_t k = 1; k < requests.size(); ++k) requests[k].root_bindings = root_bindings;
        const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), requests.size()) - 1;
        for (std::size_t i = 0; i < helpers; ++i) {
          others.start([&] {
            try {
              CadastralNumberSearch own_search;
              read_parts_left(own_search);
            } catch (const std::exception&) {
              // The parts this thread did not take are left to the others.
            }
          });
        }
      };
      read_part(0, search);
      if (root_opened) read_parts_left(search);
    }
    if (given_up) return std::nullopt;
    return join_parts(requests, results);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace morwick
