#include "stored_documents.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <unordered_map>

#include "archive_listing.hpp"
#include "atomic_file.hpp"
#include "cadastral_xml_scanner.hpp"
#include "diagnostics.hpp"
#include "free_space.hpp"
#include "path_kind.hpp"
#include "utf8_path.hpp"
#include "xml_file_walker.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

std::vector<SignatureItem> signatures_beside(const fs::path& document) {
  std::vector<SignatureItem> signatures;
  for (auto& [name, form] : signature_names(path_to_utf8(document.filename()))) {
    const fs::path candidate = document.parent_path() / path_from_utf8(name);
    try {
      if (kind_following_links(candidate) == PathKind::regular_file)
        signatures.push_back({{path_to_utf8(candidate), {}}, form});
    } catch (const fs::filesystem_error&) {
      // A name longer than the file system allows (beside a document of the longest name),
      // or one that cannot be examined: no signature there to copy.
    }
  }
  return signatures;
}

// Writes the member's inflated bytes and its recorded modification time into a new file.
void write_member(const StoredItem& member, const fs::path& file, ArchiveReader& archives) {
  {
    const auto source = archives.open(member);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw fs::filesystem_error("cannot create the file", file, std::make_error_code(std::errc::io_error));
    std::vector<char> block(1 << 20);
    while (const std::size_t got = source->read(block.data(), block.size())) {
      out.write(block.data(), static_cast<std::streamsize>(got));
    }
    out.close();
    if (!out) throw fs::filesystem_error("cannot write the file", file, std::make_error_code(std::errc::io_error));
  }
  const auto modified = std::chrono::system_clock::from_time_t(archives.modification_time(member));
  fs::last_write_time(file, std::chrono::file_clock::from_sys(modified));
}

}  // namespace

WalkedDocuments list_walked_file(const fs::path& walked_file, ExtractionState& state) {
  WalkedDocuments walked;
  if (has_zip_file_name(path_to_utf8(walked_file.filename()))) {
    ArchiveListing listing = list_archive(walked_file, [&](std::size_t document, ByteSource& bytes) {
      if (walked.outcomes.size() <= document) walked.outcomes.resize(document + 1);
      walked.outcomes[document] = outcome_of([&] { return scan_cadastral_numbers(bytes, state.search); });
    });
    walked.documents = std::move(listing.documents);
    walked.outcomes.resize(walked.documents.size());
    walked.fault_lines = std::move(listing.fault_lines);
  } else {
    std::vector<SignatureItem> signatures = signatures_beside(walked_file);
    walked.documents.push_back({{path_to_utf8(walked_file), {}}, std::move(signatures)});
    walked.outcomes.resize(1);
  }
  return walked;
}

ExtractionOutcome read_document_numbers(const XMLFileInfo& file, const StoredDocument& document,
                                        ExtractionState& state) {
  if (!document.item.in_archive()) return file.read_cadastral_numbers(state.search);
  if (!exists_following_links(document.item.file_path())) return {};  // file_missing
  return outcome_of([&] {
    const std::unique_ptr<ByteSource> source = state.archives.open(document.item);
    return scan_cadastral_numbers(*source, state.search);
  });
}

CopySource stored_copy_source(const StoredItem& item, const std::shared_ptr<ArchiveReader>& archives) {
  CopySource archive = file_copy_source(item.file_path());
  if (!item.in_archive()) return archive;
  // The outermost archive's state and the way through it name the member's bytes.
  CopySource member;
  member.key = "member:" + archive.key;
  for (const ArchiveStep& step : item.steps) member.key += ":" + std::to_string(step.index) + ":" + step.path;
  member.size = archives->size(item);
  member.write_to = [item, archives](const fs::path& file) { write_member(item, file, *archives); };
  return member;
}

std::vector<PlannedDocumentCopy> plan_document_copies(const std::vector<StoredDocument>& documents,
                                                      const fs::path& folder, RunCopier& copier) {
  const auto archives = std::make_shared<ArchiveReader>();
  const auto examine = [&archives](const StoredItem& item) {
    PlannedItemCopy planned;
    try {
      planned.source = stored_copy_source(item, archives);
    } catch (const std::exception&) {
      planned.failure = std::current_exception();
    }
    return planned;
  };
  std::vector<PlannedDocumentCopy> planned;
  planned.reserve(documents.size());
  std::unordered_map<std::string, std::size_t> first_of_document;
  std::vector<CopySource> sources;
  for (const StoredDocument& document : documents) {
    const auto [seen, is_new] = first_of_document.emplace(display_path(document.item), planned.size());
    if (!is_new) {
      planned.push_back(planned[seen->second]);
    } else {
      PlannedDocumentCopy copy{document, examine(document.item), {}};
      // A document that cannot be copied takes no signatures along.
      if (copy.copy.source) {
        for (const SignatureItem& signature : document.signatures) copy.signatures.push_back(examine(signature.item));
      }
      planned.push_back(std::move(copy));
    }
    const PlannedDocumentCopy& copy = planned.back();
    if (copy.copy.source) sources.push_back(*copy.copy.source);
    for (const PlannedItemCopy& signature : copy.signatures) {
      if (signature.source) sources.push_back(*signature.source);
    }
  }
  ensure_free_space(folder, copier.bytes_needed(sources, folder));
  return planned;
}

void copy_planned_document(const PlannedDocumentCopy& planned, const fs::path& destination, RunCopier& copier) {
  if (!planned.copy.source) std::rethrow_exception(planned.copy.failure);
  copier.copy(*planned.copy.source, destination);
  const std::string copy_name = path_to_utf8(destination.filename());
  for (std::size_t i = 0; i < planned.signatures.size(); ++i) {
    const SignatureItem& signature = planned.document.signatures[i];
    try {
      if (!planned.signatures[i].source) std::rethrow_exception(planned.signatures[i].failure);
      copier.copy(*planned.signatures[i].source,
                  destination.parent_path() / path_from_utf8(signature_copy_name(copy_name, signature.form)));
    } catch (const std::exception& failure) {
      write_diagnostic("Ошибка при копировании файла " + display_path(signature.item) + ": " +
                       describe_failure(failure));
    }
  }
}

}  // namespace morwick
