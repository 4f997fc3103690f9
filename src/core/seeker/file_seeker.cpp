/*
 * Holds the state of a scan between three steps called in order: listing a folder, reading the
 * numbers of its documents, and copying the documents whose numbers are chosen. The listing fills
 * documents_, the reading stores an outcome in each and derives the records, and the copying plans
 * from the same list. xml_files_ matches documents_ index for index, so both change length
 * together. readings_from_listing_ decides what is read again and what the statistics count.
 */
#include "seeker/file_seeker.hpp"

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#include "copies/copy_plans.hpp"
#include "copies/copy_round.hpp"
#include "platform/diagnostics.hpp"
#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "seeker/document_reading.hpp"
#include "seeker/document_walk.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// A new folder "tolvane_..." in the system's directory for temporary files.
fs::path create_unique_temporary_folder() {
  const fs::path parent = fs::temp_directory_path();
  std::random_device seed;
  // The cast comes before the shift because shifting a 32-bit draw by 32 is undefined; the two
  // draws fill the seed's high and low halves.
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "tolvane_";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % kLetters.size()];
    const fs::path candidate = parent / path_from_utf8(name);
    std::error_code ec;
    // True means this call made the folder, so one that already existed is never handed out. False
    // with ec clear means a directory of that name exists, and the loop draws another name.
    if (fs::create_directory(system_path(candidate), ec)) return candidate;
    if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("cannot create temporary folder", candidate, ec);
  }
  throw fs::filesystem_error("cannot create temporary folder", parent, std::make_error_code(std::errc::file_exists));
}

}  // namespace

FileSeeker::FileSeeker(std::string base_directory, std::optional<std::string> temp_directory)
    : base_directory_(folder_from_utf8(base_directory)) {
  // An empty string counts as no directory. A generated folder exists by now, so
  // create_directories below leaves it as it is.
  temp_directory_ =
      temp_directory && !temp_directory->empty() ? path_from_utf8(*temp_directory) : create_unique_temporary_folder();
  // create_directories refuses a path that exists but is not a directory.
  fs::create_directories(system_path(temp_directory_));
}

// temp_directory_ stays empty, which find_xml_files takes as nothing to leave out and
// move_files_to_temp as a reason to throw.
FileSeeker::FileSeeker(std::string base_directory, NoTargetFolder)
    : base_directory_(folder_from_utf8(base_directory)) {}

FileSeeker FileSeeker::without_target_folder(std::string base_directory) {
  return FileSeeker(std::move(base_directory), NoTargetFolder{});
}

const std::vector<XMLFileInfo>& FileSeeker::find_xml_files() {
  // walk_documents makes the same check, but its empty result would replace documents_ below;
  // returning here keeps the earlier listing.
  if (!exists_following_links(base_directory_)) {
    write_diagnostic("Директория " + path_to_utf8(base_directory_) + " не существует");
    // The caller gets an empty list; what was listed before stays stored.
    static const std::vector<XMLFileInfo> kNoFiles;
    return kNoFiles;
  }
  DocumentWalk walk{base_directory_, {}, read_archives_, thread_count_, cancel_flag_};
  for (const fs::path* directory : {&temp_directory_, &results_directory_}) {
    if (!directory->empty()) walk.left_out.push_back(*directory);
  }
  WalkedDocumentList walked = walk_documents(walk);
  documents_ = std::move(walked.documents);
  readings_from_listing_ = true;
  listing_failures_ = std::move(walked.skipped);
  reading_failures_.clear();
  xml_files_.clear();
  xml_files_.reserve(documents_.size());
  for (const Document& document : documents_) xml_files_.emplace_back(document.display_path);
  return xml_files_;
}

const std::vector<CadastralRecord>& FileSeeker::process_files() {
  // The first call after a listing keeps what the listing read of small archives; a second call
  // drops every reading, since read_documents would otherwise reuse them.
  if (!readings_from_listing_) {
    for (Document& document : documents_) document.reading.reset();  // every document is read anew
  }
  readings_from_listing_ = false;
  ReadingResult read = read_documents(documents_, {thread_count_, cancel_flag_, progress_});
  reading_failures_ = std::move(read.skipped);
  // A cancelled extraction keeps only the files it read, so that its counts stay true.
  xml_files_.resize(documents_.size(), XMLFileInfo(""));
  cadastral_records_.clear();
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    const Document& document = documents_[i];
    // The dereference holds because read_documents erases the documents it stored no outcome for;
    // failed and missing ones still reach the callback.
    if (outcome_) outcome_(i, *document.reading);
    if (document.reading->status == ExtractionOutcome::Status::extracted) {
      xml_files_[i].store_outcome({ExtractionOutcome::Status::extracted, document.numbers(), {}, {}, {}, {}});
    }
    // All records of one document get the same shared string, so 500 numbers in a file build its
    // path once.
    const auto path = std::make_shared<const std::string>(xml_files_[i].file_path_text());
    for (const std::string& number : document.numbers()) cadastral_records_.emplace_back(number, path);
  }
  return cadastral_records_;
}

NumberSet FileSeeker::get_unique_cadastral_numbers() const {
  NumberSet numbers;
  for (const CadastralRecord& record : cadastral_records_) numbers.insert(record.number());
  return numbers;
}

OrderedTextMap FileSeeker::move_files_to_temp(const NumberSet& cadastral_numbers_to_move) {
  if (temp_directory_.empty()) throw std::logic_error("FileSeeker without a target folder cannot copy files");
  const CopyRound round(temp_directory_, plan_copies_of_all(documents_, &cadastral_numbers_to_move), documents_);
  // This can throw before any copy is made, and then failed_copies_ and renamed_copies_ still
  // describe the previous round.
  CopyRound::ensure_space_for({&round}, temp_directory_, copier_);
  CopyRoundEvents events;
  events.cancel_flag = cancel_flag_;
  events.progress = progress_;
  const CopyRoundResult result = round.run(copier_, events);
  failed_copies_ = result.failures;
  renamed_copies_ = renamed_copies_of(round, result);
  OrderedTextMap moved_files;
  for (const std::size_t i : result.copied) {
    const CopyRequest& request = round.requests()[i];
    // A number copied again keeps its place but takes the newer path: copies A to a.xml, B to
    // b.xml, A to c.xml give A with c.xml, then B with b.xml.
    moved_files.set(std::string(request.number), path_to_utf8(round.destination_of(request)));
  }
  return moved_files;
}

std::vector<NamedFailure> FileSeeker::skipped_inputs() const {
  std::vector<NamedFailure> skipped = listing_failures_;
  skipped.insert(skipped.end(), reading_failures_.begin(), reading_failures_.end());
  return skipped;
}

SeekerStatistics FileSeeker::get_statistics() const {
  // Numbers count once process_files has stored them, not when the listing read them.
  if (readings_from_listing_) return {documents_.size(), 0, 0, 0};
  return statistics_of(documents_);
}

std::string FileSeeker::to_string() const {
  const SeekerStatistics statistics = get_statistics();
  return "FileSeeker: " + std::to_string(statistics.total_xml_files) + " XML файлов, " +
         std::to_string(statistics.unique_cadastral_numbers) + " уникальных номеров";
}

}  // namespace morwick
