#include "run/documents_register.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "signatures/signature_check.hpp"
#include "spreadsheet/register_writer.hpp"
#include "text/content_fingerprint.hpp"

namespace morwick {
namespace {

using RegisterLine = DocumentsRegister::Line;

std::vector<RegisterLine> register_lines(const DocumentList& documents, const std::vector<RegisteredCopy>& copies) {
  std::vector<RegisterLine> lines;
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
  struct Newest {
    std::size_t documents = 0;
    std::optional<std::size_t> line;  // the line of the latest date so far
  };
  std::unordered_map<std::string_view, Newest> by_number;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Newest& newest = by_number[*lines[i].number];
    ++newest.documents;
    const std::optional<DocumentDate>& date = documents[lines[i].document].facts()->date;
    if (!date) continue;
    if (!newest.line || documents[lines[*newest.line].document].facts()->date < date) newest.line = i;
  }
  for (const auto& [number, newest] : by_number) {
    if (newest.documents > 1 && newest.line) lines[*newest.line].newest = true;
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
