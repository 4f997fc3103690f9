#include "archive/archive_listing.hpp"

#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "archive/archive_limits.hpp"
#include "archive/detached_signature.hpp"
#include "archive/member_name.hpp"
#include "platform/file_extension.hpp"
#include "platform/utf8_path.hpp"
#include "text/unicode_text.hpp"
#include "xml/byte_source.hpp"
#include "zip/archive_error.hpp"
#include "zip/member_stream.hpp"
#include "zip/zip_archive.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

struct NamedMember {
  std::uint64_t index = 0;
  MemberEntry entry;
  std::string name;  // decoded
  MemberPath path;
};

// A member that cannot even be opened: its reader meets the fault at the first read.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::string reason) : reason_(std::move(reason)) {}
  std::size_t read(char*, std::size_t) override { throw ArchiveError(reason_); }

 private:
  std::string reason_;
};

// Archives up to this size are read into memory whole before they are opened.
constexpr std::uintmax_t kWholeReadArchiveBytes = 1024 * 1024;

// Listing stops at once when the archive's inflated budget is spent.
struct BudgetSpent {};

class Lister {
 public:
  Lister(const fs::path& file, const DocumentReader& read_small, KeptInflater* kept)
      : file_(file), read_small_(read_small), kept_(kept) {}

  ArchiveListing run() {
    const StoredItem top{path_to_utf8(file_), {}};
    // A delivery is read whole here, through the one open that also tells its size; a file
    // that cannot be opened is looked at for its size alone, and opened again below, which
    // tells why it fails.
    std::optional<std::string> whole;
    std::optional<std::uint64_t> size;
    try {
      FileByteSource source(file_);
      size = source.known_size();
      if (size && *size > 0 && *size <= kWholeReadArchiveBytes) whole = _read_whole(source, *size);
    } catch (const std::system_error&) {
      std::error_code error;
      const std::uintmax_t found = fs::file_size(system_path(file_), error);
      if (!error) size = found;
    }
    if (size == std::uint64_t{0}) {
      _fault(top, "пустой файл");
      return std::move(listing_);
    }
    top_size_ = size.value_or(0);
    try {
      const ZipArchive archive = whole ? ZipArchive::open_bytes(std::move(*whole)) : ZipArchive::open_file(file_);
      _list(archive, top, 1);
    } catch (const ArchiveError& failure) {
      _fault(top, failure.what());
    } catch (const BudgetSpent&) {
      _fault(top, "распакованных данных больше " + std::to_string(ArchiveLimits::kMaxBytesPerArchive >> 30) +
                      " ГиБ (возможная ZIP-бомба), остальные элементы пропущены");
    }
    return std::move(listing_);
  }

 private:
  // Two passes are needed: a signature may come after its document in the archive, and a repeated
  // name can be judged only against the first member that bears it.
  void _list(const ZipArchive& archive, const StoredItem& at, int depth) {
    std::vector<NamedMember> members;
    std::unordered_map<std::string, std::uint64_t> first_by_path;
    // Signatures are found in any letter case ("REPORT.XML.SIG"): by lower-cased path.
    std::unordered_map<std::string, std::uint64_t> first_by_lowered_path;
    for (std::uint64_t index = 0; index < archive.member_count(); ++index) {
      NamedMember member;
      member.index = index;
      member.entry = archive.entry(index);
      member.name = decode_member_name(member.entry.raw_name, member.entry.flagged_utf8);
      member.path = make_member_path(member.name);
      if (!member.path.is_folder && !member.path.path.empty()) {
        // try_emplace keeps the first index for a path. With "a.xml" at 0 and again at 3 the map
        // holds 0, so the second pass reports member 3 as repeated.
        first_by_path.try_emplace(member.path.path, index);
        first_by_lowered_path.try_emplace(to_lower_unicode(member.path.path), index);
      }
      // Folders and nameless members are pushed too, so that a member's place in this vector
      // equals its index in the archive; _signatures_of looks members up by that index.
      members.push_back(std::move(member));
    }
    for (const NamedMember& member : members) {
      if (member.path.is_folder || member.path.path.empty()) continue;
      const StoredItem item = _step_into(at, member.index, member.path.path);
      if (member.path.climbed) {
        // Left::read, because the member is still handled below under its shortened path.
        _fault(item, "имя «" + member.name + "» выходит за пределы архива и сокращено", Left::read);
      }
      if (first_by_path.at(member.path.path) != member.index) {
        // Only a dropped document or archive leaves something unread.
        const bool input = has_extension(member.path.path, ".xml") || has_extension(member.path.path, ".zip");
        _fault(item, "повторное имя в архиве, элемент пропущен", input ? Left::unread : Left::read);
        continue;
      }
      const bool document = has_extension(member.path.path, ".xml");
      const bool nested = has_extension(member.path.path, ".zip");
      if (!document && !nested) continue;
      // Declared sizes are added up before anything is inflated, and a nested archive counts both
      // itself and its members. With members of 9 and 8 GiB the second brings the sum to 17, above
      // the 16 allowed, and is not listed. BudgetSpent is not an ArchiveError, so it passes the
      // handler in _open_nested and ends the whole listing in run.
      budget_ += member.entry.size;
      if (budget_ > ArchiveLimits::kMaxBytesPerArchive) throw BudgetSpent{};
      if (document) {
        // The document must be in the listing before _read is called, which takes the last entry
        // as the one to read.
        listing_.documents.push_back({item, _signatures_of(at, member.path.path, members, first_by_lowered_path)});
        // The count covers this archive's own members of every sort, folders and signatures
        // included; a nested archive is judged by its own count.
        if (read_small_ && members.size() <= kSmallArchiveMembers) _read(archive, member.index);
      } else {
        _open_nested(archive, member.index, item, depth + 1);
      }
    }
  }

  void _open_nested(const ZipArchive& outer, std::uint64_t index, const StoredItem& item, int depth) {
    if (depth > ArchiveLimits::kMaxDepth) {
      _fault(item, "архивы вложены глубже " + std::to_string(ArchiveLimits::kMaxDepth) + " уровней, архив не открыт");
      return;
    }
    try {
      std::string bytes = read_whole_member(outer, index, ArchiveLimits::kMaxInnerArchiveBytes, kept_);
      if (_is_an_ancestor(bytes, outer)) {
        _fault(item, "архив содержит сам себя");
        return;
      }
      const ZipArchive archive = ZipArchive::open_bytes(std::move(bytes));
      ancestors_.push_back(archive.bytes());
      _list(archive, item, depth);
      ancestors_.pop_back();
    } catch (const ArchiveError& failure) {
      _fault(item, failure.what());
    }
  }

  // A fault of the member is not the listing's: the reader records it as the document's.
  void _read(const ZipArchive& archive, std::uint64_t index) {
    const std::size_t document = listing_.documents.size() - 1;
    const MemberBytes member_bytes = [&archive](std::uint64_t member, std::uint64_t max_bytes) {
      return read_whole_member(archive, member, max_bytes);
    };
    std::unique_ptr<MemberStream> stream;
    try {
      stream = std::make_unique<MemberStream>(archive, index, MemberCaps{}, kept_);
    } catch (const ArchiveError& failure) {
      FailingSource failing(failure.what());
      read_small_(document, listing_.documents.back(), failing, member_bytes);
      return;
    }
    read_small_(document, listing_.documents.back(), *stream, member_bytes);
  }

  // A delivery (a few KB) is read whole and opened from memory, which spares libzip's own
  // opening, status call and seeks in the file; a large archive, or one that cannot be read
  // so, is opened as a file, whose failure tells why. The bytes, when the file still holds
  // the size it was found with.
  static std::optional<std::string> _read_whole(ByteSource& source, std::uint64_t size) {
    // One byte more is asked for, so that the read that gives the last byte also tells the end.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t filled = 0;
    for (std::size_t got;
         filled < bytes.size() && (got = source.read(bytes.data() + filled, bytes.size() - filled)) != 0;) {
      filled += got;
    }
    if (filled != size) return std::nullopt;
    bytes.resize(filled);
    return bytes;
  }

  std::optional<std::string> _read_top() const {
    try {
      FileByteSource source(file_);
      return _read_whole(source, top_size_);
    } catch (const std::system_error&) {
      return std::nullopt;
    }
  }

  // The bytes are those of an archive on the way here: reading on would never end.
  bool _is_an_ancestor(const std::string& bytes, const ZipArchive& outer) {
    for (const std::string* ancestor : ancestors_) {
      if (*ancestor == bytes) return true;
    }
    if (outer.bytes() != nullptr && *outer.bytes() == bytes) return true;
    // The top archive is not among the ancestors, so it is compared from disk, and the file is
    // read again only when the sizes are equal.
    if (bytes.size() != top_size_) return false;
    const std::optional<std::string> top = _read_top();
    return top && *top == bytes;
  }

  std::vector<SignatureItem> _signatures_of(
      const StoredItem& at, const std::string& document_path, const std::vector<NamedMember>& members,
      const std::unordered_map<std::string, std::uint64_t>& first_by_lowered_path) {
    // A signature is looked for only in the document's own folder: "a/b.xml" splits into "a/" and
    // "b.xml", and each candidate name is put after "a/".
    const std::size_t slash = document_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : document_path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? document_path : document_path.substr(slash + 1);
    std::vector<SignatureItem> signatures;
    for (auto& [candidate, form] : signature_names(name)) {
      const auto found = first_by_lowered_path.find(to_lower_unicode(folder + candidate));
      if (found == first_by_lowered_path.end()) continue;
      // The path is taken from the member, not from the candidate, so it keeps the letter case
      // used in the archive.
      const std::string& path = members[found->second].path.path;
      if (path == document_path) continue;
      signatures.push_back({_step_into(at, found->second, path), signature_form_as_found(path, form)});
    }
    return signatures;
  }

  static StoredItem _step_into(const StoredItem& at, std::uint64_t index, const std::string& path) {
    // Works on a copy, so siblings can extend the same parent. Member 2 of the archive at index 5
    // gets the steps 5, then 2.
    StoredItem item = at;
    item.steps.push_back({index, path});
    return item;
  }

  // Whether a fault left content unread; unread faults also go into the skipped list, while read
  // ones give only a diagnostic line.
  enum class Left { unread, read };

  void _fault(const StoredItem& item, const std::string& reason, Left left = Left::unread) {
    const std::string display = display_path(item);
    listing_.fault_lines.push_back(archive_fault_line(display, reason));
    if (left == Left::unread) listing_.skipped.push_back({display, reason});
  }

  fs::path file_;
  const DocumentReader& read_small_;
  KeptInflater* kept_;
  std::uintmax_t top_size_ = 0;
  std::uint64_t budget_ = 0;
  std::vector<const std::string*> ancestors_;
  ArchiveListing listing_;
};

}  // namespace

std::string archive_fault_line(const std::string& display, const std::string& reason) {
  return "Ошибка при чтении архива " + display + ": " + reason;
}

ArchiveListing list_archive(const fs::path& archive, const DocumentReader& read_small, KeptInflater* kept) {
  return Lister(archive, read_small, kept).run();
}

}  // namespace morwick
