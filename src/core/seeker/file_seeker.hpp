// The file seeker over a folder: the walk, the reading of every document and the copies of
// what it found, each a door to the stage that does the work (walk_documents, read_documents,
// plan_copies_of_all with a CopyRound). The run calls the stages itself; the command line's
// scan too. What it found stays in the seeker, as the door's callers expect.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copies/run_copier.hpp"
#include "documents/document.hpp"
#include "models/cadastral_record.hpp"
#include "models/xml_file_info.hpp"
#include "platform/failure_reason.hpp"
#include "seeker/seeker_statistics.hpp"
#include "text/number_set.hpp"
#include "text/ordered_text_map.hpp"

namespace morwick {

class FileSeeker {
 public:
  // Called as work advances: items done so far and the total. Called on the thread
  // that called the operation, never more often than once per item.
  using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;
  // Called by process_files with each file's outcome (index into xml_files) once it is
  // stored, in list order, on the calling thread.
  using OutcomeCallback = std::function<void(std::size_t index, const ExtractionOutcome& outcome)>;

  // The interface requires the optional temp_directory; the program always passes one.
  // base_directory is not examined here. Without a (non-empty) temp_directory a new folder
  // "tolvane_..." is created in the system's temporary directory. The target folder is
  // created with its parents; a failure reaches the caller.
  explicit FileSeeker(std::string base_directory, std::optional<std::string> temp_directory = std::nullopt);

  // A seeker that only lists and extracts: it creates no folder, and move_files_to_temp
  // throws std::logic_error.
  static FileSeeker without_target_folder(std::string base_directory);

  // Walks base_directory (pre-order, each folder's entries sorted by name, own files before
  // sub-directories, links to directories not followed) for regular files named *.xml in
  // any case and, when archives are read, the documents inside files named *.zip (each
  // member document in archive order where the walk meets its archive, named by its
  // display path). The target folder and the results folder are left out of the walk, so
  // that a run never reads its own copies, whatever their names.
  const std::vector<XMLFileInfo>& find_xml_files();

  // Extracts every listed file anew and replaces the records.
  const std::vector<CadastralRecord>& process_files();

  NumberSet get_unique_cadastral_numbers() const;

  // Copies the file of each record whose number is given, under its copy name, into
  // the target folder. Returns number -> path of its last successful copy, in the order
  // of each number's first successful copy. A file's bytes are stored once per run: its
  // further copies are hard links where the folder takes them (copier()). Before any
  // copy, throws NotEnoughSpaceError when the copies cannot fit on the disk. A source that
  // is gone gives the copy failure line like any failed copy. A document inside an archive
  // is copied as its member's bytes; signatures found beside a document are copied beside
  // its copy.
  OrderedTextMap move_files_to_temp(const NumberSet& cadastral_numbers_to_move);

  SeekerStatistics get_statistics() const;

  // What the last listing and extraction could not read: folders, archives and their
  // members, and documents, with the reason in the user's words; listing faults first, in
  // walk order, then documents in list order.
  std::vector<NamedFailure> skipped_inputs() const;
  // The copies (signatures' copies among them) that the last move_files_to_temp could not
  // write, in the order tried, each with its reason.
  const std::vector<NamedFailure>& failed_copies() const { return failed_copies_; }
  // The copies of that round whose source's name held characters that Windows cannot hold
  // (windows_safe_name): the copy's path, and the source's own name as reason.
  const std::vector<NamedFailure>& renamed_copies() const { return renamed_copies_; }

  // The interface requires a text form; nothing in the program reads it.
  // "FileSeeker: {total_xml_files} XML файлов, {unique_cadastral_numbers} уникальных номеров"
  std::string to_string() const;

  const std::filesystem::path& base_directory() const { return base_directory_; }
  const std::filesystem::path& temp_directory() const { return temp_directory_; }
  const std::vector<XMLFileInfo>& xml_files() const { return xml_files_; }
  // The documents behind xml_files() (same order): where each is stored, its signatures.
  const DocumentList& documents() const { return documents_; }

  // Whether the walk opens archives (on by default).
  void set_read_archives(bool read_archives) { read_archives_ = read_archives; }
  const std::vector<CadastralRecord>& cadastral_records() const { return cadastral_records_; }
  // The run's copier: other copies of the run made through it share the stored bytes.
  RunCopier& copier() { return copier_; }

  // Threads used by process_files; 0 (the default) means all hardware threads.
  void set_thread_count(unsigned thread_count) { thread_count_ = thread_count; }
  // Progress of process_files and move_files_to_temp; none by default.
  void set_progress_callback(ProgressCallback callback) { progress_ = std::move(callback); }
  void set_outcome_callback(OutcomeCallback callback) { outcome_ = std::move(callback); }
  // The folder that holds the run's outputs (the target folder among them); none by default.
  void set_results_directory(std::filesystem::path directory) { results_directory_ = std::move(directory); }
  // Once *flag is set, the listing, the extraction and the copies stop before their next file:
  // what was done stays, and the extraction keeps only the files it read. The flag must
  // outlive the seeker's operations; none by default.
  void set_cancel_flag(const std::atomic<bool>* flag) { cancel_flag_ = flag; }
  bool cancelled() const { return cancel_flag_ != nullptr && cancel_flag_->load(); }
  const std::atomic<bool>* cancel_flag() const { return cancel_flag_; }

 private:
  struct NoTargetFolder {};
  FileSeeker(std::string base_directory, NoTargetFolder);

  std::filesystem::path base_directory_;
  std::filesystem::path temp_directory_;
  std::filesystem::path results_directory_;
  DocumentList documents_;
  // The door's views of documents_, for the callers of find_xml_files and process_files.
  std::vector<XMLFileInfo> xml_files_;
  std::vector<CadastralRecord> cadastral_records_;
  std::vector<NamedFailure> listing_failures_;
  std::vector<NamedFailure> reading_failures_;
  std::vector<NamedFailure> failed_copies_;
  std::vector<NamedFailure> renamed_copies_;
  RunCopier copier_;
  bool readings_from_listing_ = false;  // documents_ hold only what the listing read
  unsigned thread_count_ = 0;
  bool read_archives_ = true;
  ProgressCallback progress_;
  OutcomeCallback outcome_;
  const std::atomic<bool>* cancel_flag_ = nullptr;
};

}  // namespace morwick
