// Feeds arbitrary bytes to the archive reader as one archive of the folder: lists it
// (nested archives, names, signatures, caps) and reads every listed document through the
// scanner. Any crash, leak, sanitizer report or exception other than a reported fault is
// a fault; so is a member path that climbs out of the archive.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/archive_listing.hpp"
#include "archive/archive_reader.hpp"
#include "text/cadastral_number.hpp"
#include "xml/cadastral_xml_scanner.hpp"
#include "zip/archive_error.hpp"

namespace {

// The archive is read from a file, as in a run: one file per fuzzing process.
const std::filesystem::path& archive_path() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fuzz_archive_" + std::to_string(getpid()) + ".zip");
  return path;
}

void check_stays_inside(const morwick::StoredItem& item) {
  for (const morwick::ArchiveStep& step : item.steps) {
    if (step.path.empty() || step.path.front() == '/' || step.path == ".." || step.path.starts_with("../") ||
        step.path.find("/../") != std::string::npos || step.path.ends_with("/..")) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static morwick::CadastralNumberSearch search;
  {
    std::ofstream out(archive_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const morwick::ArchiveListing listing = morwick::list_archive(archive_path());
  morwick::ArchiveReader reader;
  for (const morwick::StoredDocument& document : listing.documents) {
    check_stays_inside(document.item);
    try {
      const auto source = reader.open(document.item);
      morwick::scan_cadastral_numbers(*source, search);
    } catch (const morwick::XmlScanError&) {
    } catch (const morwick::ArchiveError&) {
    }
  }
  return 0;
}
