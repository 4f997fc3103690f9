/*
 * Turns one archive member into a run of checked bytes. The constructor refuses what the directory
 * entry already rules out and opens the stored bytes; read() then copies or inflates them, and
 * both ways pass through _account, which applies the caps and extends the CRC. The final
 * comparison of size and CRC runs only in the read() that finds no more bytes, so a caller has to
 * read until 0 to have the member verified.
 */
#include "zip/member_stream.hpp"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>

#include "zip/archive_error.hpp"

namespace morwick {
namespace {

constexpr std::size_t kInputBlock = 64 * 1024;

}  // namespace

// Defaulted here and not in the header: destroying or moving the unique_ptr needs inflate_state
// complete, which it is only once igzip_lib.h is included.
KeptInflater::KeptInflater() = default;
KeptInflater::~KeptInflater() = default;
KeptInflater::KeptInflater(KeptInflater&&) noexcept = default;
KeptInflater& KeptInflater::operator=(KeptInflater&&) noexcept = default;

MemberStream::MemberStream(const ZipArchive& archive, std::uint64_t index, MemberCaps caps, KeptInflater* kept)
    : archive_(archive),
      index_(index),
      caps_(caps),
      entry_(archive.entry(index)),
      inflater_(kept != nullptr && !kept->lent_ ? kept : &own_) {
  if (entry_.encrypted) throw ArchiveError("элемент зашифрован");
  if (entry_.method != ZIP_CM_STORE && entry_.method != ZIP_CM_DEFLATE) {
    throw ArchiveError("неизвестный метод сжатия " + std::to_string(entry_.method));
  }
  if (_beyond_ratio(entry_.size, entry_.compressed_size)) throw ArchiveError(_ratio_text());
  _open();
  // Marked as lent only after the refusals above: a constructor that throws runs no destructor, so
  // nothing would hand the inflater back.
  inflater_->lent_ = true;
  if (entry_.method == ZIP_CM_DEFLATE) {
    // Raw deflate (crc_flag ISAL_DEFLATE): the CRC is taken in _account, as for a stored member.
    if (!inflater_->state_) inflater_->state_ = std::make_unique_for_overwrite<inflate_state>();
    inflate_ = inflater_->state_.get();
    // Needed for each member: the state is either fresh, uninitialised memory or left over from
    // the previous member.
    isal_inflate_init(inflate_);
    // A delivery's members are a few KB stored: no need to clear a whole block for each.
    inflater_->input_.resize(
        static_cast<std::size_t>(std::clamp<std::uint64_t>(entry_.compressed_size, 1, kInputBlock)));
  }
}

// Whole-number division, with the cap itself already refused: at 200, 2 MiB from 10,000 stored
// bytes gives 209 and is beyond, from 10,500 gives 199 and passes. A stored size of 0 counts as 1,
// to avoid dividing by zero.
bool MemberStream::_beyond_ratio(std::uint64_t inflated, std::uint64_t stored) const {
  return caps_.max_ratio != 0 && inflated > caps_.ratio_floor_bytes &&
         inflated / std::max<std::uint64_t>(stored, 1) >= caps_.max_ratio;
}

std::string MemberStream::_ratio_text() const {
  return "степень сжатия больше " + std::to_string(caps_.max_ratio) + ":1 (возможная ZIP-бомба)";
}

void MemberStream::_open() {
  // ZIP_FL_COMPRESSED makes libzip hand over the stored bytes as they are, so inflating and
  // checking the CRC fall to this class.
  zip_file_t* file = zip_fopen_index(archive_.handle(), index_, ZIP_FL_COMPRESSED);
  if (file == nullptr) throw ArchiveError(describe_zip_error(zip_error_code_zip(zip_get_error(archive_.handle()))));
  file_.reset(file);
  crc_ = 0;
}

void MemberStream::rewind() {
  file_.reset();
  _open();
  if (inflate_ != nullptr) {
    isal_inflate_reset(inflate_);
    // Input left from the earlier pass is dropped, so that _inflate fetches the reopened member's
    // first bytes before it decodes.
    inflate_->avail_in = 0;
  }
  stream_ended_ = false;
  input_ended_ = false;
  consumed_ = 0;
  produced_ = 0;
  finished_ = false;
}

MemberStream::~MemberStream() { inflater_->lent_ = false; }

std::size_t MemberStream::read(char* buffer, std::size_t size) {
  if (finished_ || size == 0) return 0;
  const std::size_t produced = entry_.method == ZIP_CM_STORE ? _read_stored(buffer, size) : _inflate(buffer, size);
  if (produced == 0) _finish();
  return produced;
}

std::size_t MemberStream::_read_stored(char* buffer, std::size_t size) {
  const zip_int64_t got = zip_fread(file_.get(), buffer, size);
  if (got < 0) throw ArchiveError(describe_zip_error(zip_error_code_zip(zip_file_get_error(file_.get()))));
  consumed_ += static_cast<std::uint64_t>(got);
  _account(buffer, static_cast<std::size_t>(got));
  return static_cast<std::size_t>(got);
}

std::size_t MemberStream::_inflate(char* buffer, std::size_t size) {
  if (stream_ended_) return 0;
  inflate_state& inflater = *inflate_;
  std::vector<unsigned char>& input = inflater_->input_;
  inflater.next_out = reinterpret_cast<std::uint8_t*>(buffer);
  inflater.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(size, 1u << 30));
  const std::uint32_t room = inflater.avail_out;
  // Goes on until there is some output, since input may be used up without giving a byte and
  // read() would take a 0 for the end.
  while (inflater.avail_out == room) {
    if (inflater.avail_in == 0 && !input_ended_) {
      const zip_int64_t got = zip_fread(file_.get(), input.data(), input.size());
      if (got < 0) throw ArchiveError(describe_zip_error(zip_error_code_zip(zip_file_get_error(file_.get()))));
      consumed_ += static_cast<std::uint64_t>(got);
      input_ended_ = got == 0;
      inflater.next_in = input.data();
      inflater.avail_in = static_cast<std::uint32_t>(got);
    }
    // Returns when the input is used up, the output is full, the stream ends or is damaged.
    // ISA-L takes the last bytes of its input into a buffer of its own, so the stream may
    // go on after every stored byte was read; it is cut short only when it then stalls.
    if (isal_inflate(&inflater) != ISAL_DECOMP_OK) throw ArchiveError("данные элемента повреждены");
    if (inflater.block_state == ISAL_BLOCK_FINISH) {
      stream_ended_ = true;
      break;
    }
    if (input_ended_ && inflater.avail_out == room) throw ArchiveError("данные элемента обрываются");
  }
  const std::size_t produced = room - inflater.avail_out;
  _account(buffer, produced);
  return produced;
}

void MemberStream::_account(const char* buffer, std::size_t produced) {
  produced_ += produced;
  if (produced_ > entry_.size) throw ArchiveError("данных больше, чем объявлено в архиве");
  // consumed_ counts whole blocks fetched, decoded or not: after one full 64 KiB block, the
  // default cap of 200 is reached at 13,107,200 inflated bytes.
  if (_beyond_ratio(produced_, consumed_)) throw ArchiveError(_ratio_text());
  crc_ = crc32_gzip_refl(crc_, reinterpret_cast<const unsigned char*>(buffer), produced);
}

void MemberStream::_finish() {
  finished_ = true;
  if (produced_ != entry_.size) throw ArchiveError("данных меньше, чем объявлено в архиве");
  if (crc_ != entry_.crc) throw ArchiveError("архив повреждён: контрольная сумма не совпадает");
}

std::string read_whole_member(const ZipArchive& archive, std::uint64_t index, std::uint64_t max_bytes,
                              KeptInflater* kept) {
  MemberStream stream(archive, index, {}, kept);
  if (stream.entry().size > max_bytes) {
    throw ArchiveError("вложенный архив больше " + std::to_string(max_bytes >> 20) + " МиБ");
  }
  // The declared size is only a budget the stream enforces, so reserving it is safe.
  std::string bytes(static_cast<std::size_t>(stream.entry().size), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const std::size_t got = stream.read(bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  // A full string ends the loop before read() has returned 0. This extra read reaches the end and
  // so sets off the size and CRC checks, for an empty member too.
  char probe = 0;
  if (stream.read(&probe, 1) != 0) throw ArchiveError("данных больше, чем объявлено в архиве");
  return bytes;
}

}  // namespace morwick
