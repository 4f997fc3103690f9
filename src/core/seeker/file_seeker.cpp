#include "seeker/file_seeker.hpp"

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#include "copies/copy_name_registry.hpp"
#include "copies/fitting_copy_name.hpp"
#include "copies/run_copier.hpp"
#include "copies/signature_copy_name.hpp"
#include "platform/diagnostics.hpp"
#include "platform/ordered_parallel_map.hpp"
#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "seeker/stored_documents.hpp"
#include "seeker/xml_file_walker.hpp"
#include "text/cadastral_number.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// Outcomes read ahead of the one being stored, per thread: enough to keep every thread
// busy while a slow file is waited for, few enough to keep memory small.
constexpr std::size_t kOutcomesAheadPerThread = 4;

// A new folder "tolvane_..." in the system's directory for temporary files.
fs::path create_unique_temporary_folder() {
  const fs::path parent = fs::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "tolvane_";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % kLetters.size()];
    const fs::path candidate = parent / path_from_utf8(name);
    std::error_code ec;
    if (fs::create_directory(system_path(candidate), ec)) return candidate;
    if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("cannot create temporary folder", candidate, ec);
  }
  throw fs::filesystem_error("cannot create temporary folder", parent, std::make_error_code(std::errc::file_exists));
}

}  // namespace

FileSeeker::FileSeeker(std::string base_directory, std::optional<std::string> temp_directory)
    : base_directory_(folder_from_utf8(base_directory)) {
  temp_directory_ =
      temp_directory && !temp_directory->empty() ? path_from_utf8(*temp_directory) : create_unique_temporary_folder();
  // create_directories refuses a path that exists but is not a directory.
  fs::create_directories(system_path(temp_directory_));
}

FileSeeker::FileSeeker(std::string base_directory, NoTargetFolder)
    : base_directory_(folder_from_utf8(base_directory)) {}

FileSeeker FileSeeker::without_target_folder(std::string base_directory) {
  return FileSeeker(std::move(base_directory), NoTargetFolder{});
}

const std::vector<XMLFileInfo>& FileSeeker::find_xml_files() {
  if (!exists_following_links(base_directory_)) {
    write_diagnostic("Директория " + path_to_utf8(base_directory_) + " не существует");
    // The caller gets an empty list; what was listed before stays stored.
    static const std::vector<XMLFileInfo> kNoFiles;
    return kNoFiles;
  }
  std::vector<fs::path> left_out;
  for (const fs::path* directory : {&temp_directory_, &results_directory_}) {
    if (!directory->empty()) left_out.push_back(*directory);
  }
  std::vector<NamedFailure> listing_failures;
  const std::vector<WalkedFile> walked = walk_xml_files(base_directory_, left_out, read_archives_, &listing_failures);
  std::vector<XMLFileInfo> files;
  std::vector<StoredDocument> documents;
  std::vector<std::optional<ExtractionOutcome>> outcomes;
  std::unordered_map<std::string, std::size_t> document_index;
  bool listing_stopped = false;
  // Archives are listed on all threads; their documents and fault lines are taken in walk order.
  const unsigned threads = resolve_thread_count(thread_count_);
  ordered_parallel_map(
      walked.size(), threads, kOutcomesAheadPerThread * threads, [threads] { return ExtractionState(threads); },
      [this, &walked](ExtractionState& state, std::size_t i) {
        return cancelled() ? WalkedDocuments{} : list_walked_file(walked[i], state);
      },
      [&](std::size_t, WalkedDocuments walked_file) {
        // Once the flag is seen here, this and every later item may be a stand-in.
        if (listing_stopped || cancelled()) {
          listing_stopped = true;
          return;
        }
        for (const std::string& line : walked_file.fault_lines) write_diagnostic(line);
        for (NamedFailure& skipped : walked_file.skipped) listing_failures.push_back(std::move(skipped));
        for (std::size_t d = 0; d < walked_file.documents.size(); ++d) {
          const std::string path = display_path(walked_file.documents[d].item);
          document_index.try_emplace(path, files.size());
          files.emplace_back(path);
          documents.push_back(std::move(walked_file.documents[d]));
          outcomes.push_back(std::move(walked_file.outcomes[d]));
        }
      });
  xml_files_ = std::move(files);
  documents_ = std::move(documents);
  listed_outcomes_ = std::move(outcomes);
  document_index_ = std::move(document_index);
  listing_failures_ = std::move(listing_failures);
  reading_failures_.clear();
  write_diagnostic("Найдено XML файлов: " + std::to_string(xml_files_.size()));
  return xml_files_;
}

const std::vector<CadastralRecord>& FileSeeker::process_files() {
  std::vector<CadastralRecord> records;
  std::vector<NamedFailure> reading_failures;
  const std::size_t total = xml_files_.size();
  std::size_t processed = 0;  // files stored, from the first on
  const unsigned threads = resolve_thread_count(thread_count_);
  ordered_parallel_map(
      total, threads, kOutcomesAheadPerThread * threads,
      [threads] {
        // A large document read while other threads read other files shares the processors
        // with them for that while; at the end of a run it has them to itself.
        return ExtractionState(threads);
      },
      [this](ExtractionState& state, std::size_t i) {
        if (cancelled()) return ExtractionOutcome{};  // never stored: the consumer stops first
        if (i < listed_outcomes_.size() && listed_outcomes_[i]) return std::move(*listed_outcomes_[i]);
        return read_document_numbers(xml_files_[i], documents_[i], state);
      },
      [&](std::size_t i, ExtractionOutcome outcome) {
        // Once the flag is seen here, this and every later outcome may be a stand-in.
        if (processed < i || cancelled()) return;
        processed = i + 1;
        if (outcome_) outcome_(i, outcome);
        XMLFileInfo& file = xml_files_[i];
        const auto path = std::make_shared<const std::string>(file.file_path_text());
        if (outcome.status == ExtractionOutcome::Status::failed) {
          reading_failures.push_back({*path, outcome.reason});
        } else if (outcome.status == ExtractionOutcome::Status::file_missing) {
          reading_failures.push_back({*path, "файл не найден (удалён или перемещён во время обработки?)"});
        }
        for (const std::string& number : file.store_outcome(std::move(outcome))) records.emplace_back(number, path);
        if (progress_) progress_(i + 1, total);
      });
  cadastral_records_ = std::move(records);
  reading_failures_ = std::move(reading_failures);
  // A cancelled extraction keeps only the files it read, so that its counts stay true.
  xml_files_.erase(xml_files_.begin() + static_cast<std::ptrdiff_t>(processed), xml_files_.end());
  documents_.erase(documents_.begin() + static_cast<std::ptrdiff_t>(processed), documents_.end());
  listed_outcomes_.clear();  // a later extraction reads every document anew
  write_diagnostic("Всего найдено кадастровых номеров: " + std::to_string(cadastral_records_.size()));
  return cadastral_records_;
}

NumberSet FileSeeker::get_unique_cadastral_numbers() const {
  NumberSet numbers;
  for (const CadastralRecord& record : cadastral_records_) numbers.insert(record.number());
  return numbers;
}

OrderedTextMap FileSeeker::move_files_to_temp(const NumberSet& cadastral_numbers_to_move) {
  if (temp_directory_.empty()) throw std::logic_error("FileSeeker without a target folder cannot copy files");
  const CopyRound round(copy_requests(cadastral_numbers_to_move));
  CopyRound::ensure_space_for({&round}, temp_directory_, copier_);
  return move_planned_files(round);
}

OrderedTextMap FileSeeker::move_planned_files(const CopyRound& round) {
  if (temp_directory_.empty()) throw std::logic_error("FileSeeker without a target folder cannot copy files");
  OrderedTextMap moved_files;
  renamed_copies_.clear();
  const std::vector<CopyRequest>& requests = round.requests();
  CopyRoundEvents events;
  events.cancel_flag = cancel_flag_;
  events.after_each = [&](std::size_t i, bool copied) {
    const CopyRequest& request = requests[i];
    std::optional<std::string> copy_path;
    if (copied) {
      copy_path = path_to_utf8(request.destination);
      const std::string source_name = file_name_of(display_path(request.document.item));
      if (windows_safe_name(source_name) != source_name) renamed_copies_.push_back({*copy_path, source_name});
      moved_files.set(request.number, *copy_path);
    }
    if (copy_callback_) copy_callback_(request.number, copy_path);
    if (progress_) progress_(i + 1, requests.size());
  };
  failed_copies_ = round.run(copier_, events).failures;
  return moved_files;
}

std::vector<CopyRequest> FileSeeker::copy_requests(const NumberSet& numbers) const {
  std::vector<CopyRequest> requests;
  CopyNameRegistry names;
  for (const CadastralRecord& record : cadastral_records_) {
    if (!numbers.contains(record.number())) continue;
    StoredDocument document = document_at(record.file_path());
    const std::string name =
        names.choose(record.number(), file_name_of(record.file_path()), record.file_path(), copy_name_limit(document));
    names.mark_written(name, record.file_path());
    requests.push_back({record.number(), std::move(document), temp_directory_ / path_from_utf8(name)});
  }
  return requests;
}

StoredDocument FileSeeker::document_at(std::string_view file_path) const {
  const auto found = document_index_.find(std::string(file_path));
  if (found != document_index_.end() && found->second < documents_.size()) return documents_[found->second];
  return {{std::string(file_path), {}}, {}};
}

std::vector<NamedFailure> FileSeeker::skipped_inputs() const {
  std::vector<NamedFailure> skipped = listing_failures_;
  skipped.insert(skipped.end(), reading_failures_.begin(), reading_failures_.end());
  return skipped;
}

SeekerStatistics FileSeeker::get_statistics() const {
  SeekerStatistics statistics;
  statistics.total_xml_files = xml_files_.size();
  for (const XMLFileInfo& file : xml_files_) {
    if (!file.cadastral_numbers().empty()) ++statistics.files_with_numbers;
  }
  statistics.total_cadastral_numbers = cadastral_records_.size();
  statistics.unique_cadastral_numbers = get_unique_cadastral_numbers().size();
  return statistics;
}

std::string FileSeeker::to_string() const {
  const SeekerStatistics statistics = get_statistics();
  return "FileSeeker: " + std::to_string(statistics.total_xml_files) + " XML файлов, " +
         std::to_string(statistics.unique_cadastral_numbers) + " уникальных номеров";
}

}  // namespace morwick
