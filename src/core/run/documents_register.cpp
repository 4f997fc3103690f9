#include "run/documents_register.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "signatures/signature_check.hpp"
#include "spreadsheet/register_writer.hpp"
#include "text/content_fingerprint.hpp"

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
// The lines are grouped by number through a sorted list of their places, a few bytes each.
void mark_newest(const DocumentList& documents, std::vector<RegisterLine>& lines) {
  std::vector<std::uint32_t> by_number(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) by_number[i] = static_cast<std::uint32_t>(i);
  // Each number's lines in line order.
  std::sort(by_number.begin(), by_number.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int order = lines[a].number->compare(*lines[b].number);
    return order < 0 || (order == 0 && a < b);
  });
  for (std::size_t start = 0; start < by_number.size();) {
    const std::string& number = *lines[by_number[start]].number;
    std::size_t end = start + 1;
    while (end < by_number.size() && *lines[by_number[end]].number == number) ++end;
    std::optional<std::uint32_t> newest;  // the line of the latest date so far
    for (std::size_t k = start; k < end && end - start > 1; ++k) {
      const std::optional<DocumentDate>& date = documents[lines[by_number[k]].document].facts()->date;
      if (date && (!newest || documents[lines[*newest].document].facts()->date < date)) newest = by_number[k];
    }
    if (newest) lines[*newest].newest = true;
    start = end;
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
  ContentFingerprint fingerprint;
  fingerprint.add(kRegisterLayout);
  fingerprint.add(static_cast<std::uint64_t>(spreadsheet::kMaxRegisterRowsPerSheet));
  for (const RegisterLine& line : lines_) {
    const spreadsheet::RegisterRow row = row_of(documents_, line);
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
