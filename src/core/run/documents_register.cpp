#include "run/documents_register.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/ordered_parallel_map.hpp"
#include "signatures/signature_check.hpp"
#include "spreadsheet/register_writer.hpp"
#include "text/content_fingerprint.hpp"
#include "text/text_index.hpp"

namespace morwick {
namespace {

using RegisterLine = DocumentsRegister::Line;

std::vector<RegisterLine> register_lines(const DocumentList& documents, const std::vector<RegisteredCopy>& copies) {
  std::vector<RegisterLine> lines;
  std::size_t count = 0;
  for (const Document& document : documents) count += document.numbers().size();
  lines.reserve(count);
  std::size_t next_copy = 0;
  for (DocumentIndex d = 0; d < documents.size(); ++d) {
    for (const std::string& number : documents[d].numbers()) {
      const RecordedCopy* copy = nullptr;
      // The copies were planned in the same order as the lines.
      if (next_copy < copies.size() && copies[next_copy].document == d && copies[next_copy].number == number) {
        copy = copies[next_copy++].copy;
      }
      lines.push_back({d, &number, copy});
    }
  }
  return lines;
}

// Marks, for each number held by several documents, the line of its most recent document by
// date (the first of those with the latest date); a number in one document has none marked.
void mark_newest(const DocumentList& documents, std::vector<RegisterLine>& lines) {
  // Each number's lines: the first (whose number is the text the index knows it by), how many,
  // and the one of the latest date so far.
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  struct Newest {
    std::uint32_t first_line;
    std::uint32_t lines;
    std::uint32_t newest_line;
  };
  std::vector<Newest> numbers;
  TextIndex index;  // of numbers
  const auto number_at = [&](std::size_t k) { return std::string_view(*lines[numbers[k].first_line].number); };
  const auto date_at = [&](std::uint32_t line) -> const std::optional<DocumentDate>& {
    return documents[lines[line].document].facts()->date;
  };
  for (std::uint32_t i = 0; i < lines.size(); ++i) {
    std::size_t k = numbers.size();
    if (index.add_if_absent(*lines[i].number, k, number_at)) {
      numbers.push_back({i, 0, kNone});
    } else {
      k = *index.find(*lines[i].number, number_at);
    }
    Newest& newest = numbers[k];
    ++newest.lines;
    if (date_at(i) && (newest.newest_line == kNone || date_at(newest.newest_line) < date_at(i))) newest.newest_line = i;
  }
  for (const Newest& newest : numbers) {
    if (newest.lines > 1 && newest.newest_line != kNone) lines[newest.newest_line].newest = true;
  }
}

// The register's signature cells of the document: its worst signature's verdict, signer and
// date; «есть» for signatures that were not checked.
void describe_signature(const Document& document, spreadsheet::RegisterRow& row) {
  const SignatureCheck* worst = worst_signature_check(document.reading->signatures);
  if (worst == nullptr) {
    row.signature = document.stored.signatures.empty() ? "нет" : "есть";
    return;
  }
  row.signature = signature_verdict_text(worst);
  row.signer = worst->signer;
  if (worst->signed_on) {
    row.signed_on = spreadsheet::CivilDate{worst->signed_on->year, worst->signed_on->month, worst->signed_on->day};
  }
}

// A row of the workbook as it is written.
spreadsheet::RegisterRow row_of(const DocumentList& documents, const RegisterLine& line) {
  const Document& document = documents[line.document];
  const DocumentFacts& facts = *document.facts();
  spreadsheet::RegisterRow row;
  row.number = *line.number;
  row.document = document.place;
  row.kind = facts.kind;
  if (facts.date) row.date = spreadsheet::CivilDate{facts.date->year, facts.date->month, facts.date->day};
  row.document_number = facts.number;
  row.newest = line.newest;
  if (line.copy != nullptr) row.copy_name = line.copy->name();
  describe_signature(document, row);
  return row;
}

// Changes whenever the workbook's layout does, so that a register of the layout before is
// written again.
constexpr std::string_view kRegisterLayout = "documents register, layout 2";

}  // namespace

DocumentsRegister::DocumentsRegister(const DocumentList& documents, const std::vector<RegisteredCopy>& copies)
    : documents_(documents), lines_(register_lines(documents, copies)) {
  mark_newest(documents, lines_);
}

std::uint64_t DocumentsRegister::fingerprint() const {
  // Each piece of rows fingerprinted on its own, on a few threads (while the run's other outputs
  // are made on theirs), then the pieces' fingerprints in order.
  constexpr std::size_t kRowsAPiece = 4096;
  std::vector<std::uint64_t> pieces((lines_.size() + kRowsAPiece - 1) / kRowsAPiece);
  parallel_for(pieces.size(), 1, 4, [&](std::size_t piece) {
    ContentFingerprint fingerprint;
    for (std::size_t i = piece * kRowsAPiece; i < std::min(lines_.size(), (piece + 1) * kRowsAPiece); ++i) {
      const spreadsheet::RegisterRow row = row_of(documents_, lines_[i]);
      for (const std::string_view text :
           {row.number, row.document, row.kind, row.document_number, row.copy_name, row.signature, row.signer}) {
        fingerprint.add(text);
      }
      for (const std::optional<spreadsheet::CivilDate>& date : {row.date, row.signed_on}) {
        fingerprint.add(std::uint64_t{date.has_value()});
        if (!date) continue;
        for (const int part : {date->year, date->month, date->day}) fingerprint.add(static_cast<std::uint64_t>(part));
      }
      fingerprint.add(static_cast<std::uint64_t>(row.newest));
    }
    pieces[piece] = fingerprint.value();
  });
  ContentFingerprint fingerprint;
  fingerprint.add(kRegisterLayout);
  fingerprint.add(static_cast<std::uint64_t>(spreadsheet::kMaxRegisterRowsPerSheet));
  fingerprint.add(static_cast<std::uint64_t>(lines_.size()));
  for (const std::uint64_t piece : pieces) fingerprint.add(piece);
  return fingerprint.value();
}

void DocumentsRegister::write(const std::filesystem::path& target) const {
  spreadsheet::write_documents_register(
      lines_.size(), [&](std::size_t i) { return row_of(documents_, lines_[i]); }, target);
}

std::vector<std::pair<std::string_view, std::size_t>> documents_by_kind(const DocumentList& documents) {
  std::vector<std::pair<std::string_view, std::size_t>> counts;
  for (const Document& document : documents) {
    const DocumentFacts* facts = document.facts();
    if (facts == nullptr) continue;
    const auto kind =
        std::find_if(counts.begin(), counts.end(), [&](const auto& count) { return count.first == facts->kind; });
    if (kind != counts.end()) {
      ++kind->second;
    } else {
      counts.emplace_back(facts->kind, 1);
    }
  }
  return counts;
}

}  // namespace morwick
