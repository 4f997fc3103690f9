#include "zip/member_stream.hpp"

#include <algorithm>

#include "zip/archive_error.hpp"

namespace morwick {
namespace {

constexpr std::size_t kInputBlock = 64 * 1024;

}  // namespace

MemberStream::MemberStream(const ZipArchive& archive, std::uint64_t index, MemberCaps caps)
    : archive_(archive), index_(index), caps_(caps), entry_(archive.entry(index)) {
  if (entry_.encrypted) throw ArchiveError("элемент зашифрован");
  if (entry_.method != ZIP_CM_STORE && entry_.method != ZIP_CM_DEFLATE) {
    throw ArchiveError("неизвестный метод сжатия " + std::to_string(entry_.method));
  }
  if (_beyond_ratio(entry_.size, entry_.compressed_size)) throw ArchiveError(_ratio_text());
  _open();
  if (entry_.method == ZIP_CM_DEFLATE) {
    if (inflateInit2(&inflater_, -MAX_WBITS) != Z_OK) throw ArchiveError("недостаточно памяти");
    inflater_ready_ = true;
    input_.resize(kInputBlock);
  }
}

bool MemberStream::_beyond_ratio(std::uint64_t inflated, std::uint64_t stored) const {
  return caps_.max_ratio != 0 && inflated > caps_.ratio_floor_bytes &&
         inflated / std::max<std::uint64_t>(stored, 1) >= caps_.max_ratio;
}

std::string MemberStream::_ratio_text() const {
  return "степень сжатия больше " + std::to_string(caps_.max_ratio) + ":1 (возможная ZIP-бомба)";
}

void MemberStream::_open() {
  zip_file_t* file = zip_fopen_index(archive_.handle(), index_, ZIP_FL_COMPRESSED);
  if (file == nullptr) throw ArchiveError(describe_zip_error(zip_error_code_zip(zip_get_error(archive_.handle()))));
  file_.reset(file);
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

void MemberStream::rewind() {
  file_.reset();
  _open();
  if (inflater_ready_) {
    inflateReset(&inflater_);
    inflater_.avail_in = 0;
  }
  stream_ended_ = false;
  consumed_ = 0;
  produced_ = 0;
  finished_ = false;
}

MemberStream::~MemberStream() {
  if (inflater_ready_) inflateEnd(&inflater_);
}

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
  inflater_.next_out = reinterpret_cast<Bytef*>(buffer);
  inflater_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
  const uInt room = inflater_.avail_out;
  while (inflater_.avail_out == room) {
    if (inflater_.avail_in == 0) {
      const zip_int64_t got = zip_fread(file_.get(), input_.data(), input_.size());
      if (got < 0) throw ArchiveError(describe_zip_error(zip_error_code_zip(zip_file_get_error(file_.get()))));
      if (got == 0) throw ArchiveError("данные элемента обрываются");
      consumed_ += static_cast<std::uint64_t>(got);
      inflater_.next_in = input_.data();
      inflater_.avail_in = static_cast<uInt>(got);
    }
    const int status = inflate(&inflater_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      stream_ended_ = true;
      break;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) throw ArchiveError("данные элемента повреждены");
  }
  const std::size_t produced = room - inflater_.avail_out;
  _account(buffer, produced);
  return produced;
}

void MemberStream::_account(const char* buffer, std::size_t produced) {
  produced_ += produced;
  if (produced_ > entry_.size) throw ArchiveError("данных больше, чем объявлено в архиве");
  if (_beyond_ratio(produced_, consumed_)) throw ArchiveError(_ratio_text());
  crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(produced)));
}

void MemberStream::_finish() {
  finished_ = true;
  if (produced_ != entry_.size) throw ArchiveError("данных меньше, чем объявлено в архиве");
  if (crc_ != entry_.crc) throw ArchiveError("архив повреждён: контрольная сумма не совпадает");
}

std::string read_whole_member(const ZipArchive& archive, std::uint64_t index, std::uint64_t max_bytes) {
  MemberStream stream(archive, index);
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
  char probe = 0;
  if (stream.read(&probe, 1) != 0) throw ArchiveError("данных больше, чем объявлено в архиве");
  return bytes;
}

}  // namespace morwick
