/*
 * Runs list_archive over prepared archives, good and hostile, and then reads each listed document
 * through one ArchiveReader. A case compares three lists with the expected ones: the documents
 * with what reading them gave, the fault lines, and the signatures paired with documents. Paths
 * pass through shown first, so the expected texts are the same on each machine and system. A
 * failure to read a document is part of its expected text and does not end the test.
 */
#include "archive/archive_listing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "archive/archive_reader.hpp"
#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "text/cadastral_number.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

const fs::path kFixtures = path_from_utf8(MORWICK_ARCHIVE_FIXTURES);

// The display path with the fixtures folder left out and '/' as separator.
std::string shown(const std::string& display) {
  // The extra 1 drops the separator after the folder. The path has to lie under kFixtures: one no
  // longer than the folder's own path makes substr throw std::out_of_range.
  std::string text = display.substr(path_to_utf8(kFixtures).size() + 1);
  for (char& c : text) {
    // On Windows the preferred separator is a wide backslash, hence the cast; elsewhere it is '/'
    // already and the loop changes nothing.
    if (c == static_cast<char>(fs::path::preferred_separator)) c = '/';
  }
  return text;
}

// "numbers" (joined with ' ') or "! error" for each listed document.
std::string read_document(ArchiveReader& reader, const StoredItem& item) {
  CadastralNumberSearch search;
  // Opening and scanning share one try block, so an error in the middle of a document drops the
  // numbers collected before it and leaves only the "! " text.
  try {
    const auto source = reader.open(item);
    std::string numbers;
    for (const std::string& number : scan_cadastral_numbers(*source, search)) {
      // The blank goes before each number except the first, so two numbers give "A B" with nothing
      // at the end.
      numbers += (numbers.empty() ? "" : " ") + number;
    }
    return numbers;
  } catch (const std::exception& failure) {
    return std::string("! ") + failure.what();
  }
}

// The vectors are compared whole, so a case fixes the order of the entries as well as their
// content.
struct ListingCase {
  const char* name;
  const char* archive;                       // under the fixtures folder
  std::vector<std::string> documents;        // "shown path => what reading gives"
  std::vector<std::string> faults;           // the lines, with shown paths
  // The default lets a case leave the field out, which still demands something: that no signature
  // was paired with a document.
  std::vector<std::string> signatures = {};  // "document => signature", both shown
};

class ArchiveListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ArchiveListingTest, ListsAndReadsEveryDocumentAndNamesEachFault) {
  const ListingCase& expected = GetParam();
  const auto started = std::chrono::steady_clock::now();
  const ArchiveListing listing = list_archive(kFixtures / path_from_utf8(expected.archive));

  std::vector<std::string> documents;
  std::vector<std::string> signatures;
  ArchiveReader reader;
  // Reading happens after the listing is complete, so a fault found only in a member's data cannot
  // add a fault line; it shows up in the document's own entry.
  for (const StoredDocument& document : listing.documents) {
    documents.push_back(shown(display_path(document.item)) + " => " + read_document(reader, document.item));
    for (const SignatureItem& signature : document.signatures) {
      signatures.push_back(shown(display_path(document.item)) + " => " + shown(display_path(signature.item)));
    }
  }
  std::vector<std::string> faults;
  const std::string prefix = "Ошибка при чтении архива ";
  for (const std::string& line : listing.fault_lines) {
    // The cutting below counts from the end of the prefix, so a line that starts differently has
    // to stop the test here.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // The path ends at the first colon followed by a blank. A drive letter does not end it, since
    // a separator follows its colon, and neither does "C:\Windows" quoted in a reason, which comes
    // later in the line. Only the path goes through shown; the reason is compared as it stands.
    const std::size_t colon = line.find(": ", prefix.size());
    faults.push_back(prefix + shown(line.substr(prefix.size(), colon - prefix.size())) + line.substr(colon));
  }
  EXPECT_EQ(documents, expected.documents);
  EXPECT_EQ(faults, expected.faults);
  EXPECT_EQ(signatures, expected.signatures);
  // Not a timed check of speed: a bomb that is not stopped takes minutes and gigabytes.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

const std::string kRatio = "степень сжатия больше 200:1 (возможная ZIP-бомба)";

// The loop builds hostile/nest40.zip/level1.zip and so on up to level8.zip. With the outer archive
// counted, that last one is the ninth in the chain, the first beyond the limit of 8, and it is the
// only one reported: the levels below it are not reached.
std::vector<std::string> nest40_faults() {
  std::string path = "hostile/nest40.zip";
  for (int level = 1; level <= 8; ++level) path += "/level" + std::to_string(level) + ".zip";
  return {"Ошибка при чтении архива " + path + ": архивы вложены глубже 8 уровней, архив не открыт"};
}

// Each of inner0.zip to inner9.zip gets its own line, so refusing one inner archive must not end
// the listing of the next.
std::vector<std::string> ten_by_ten_faults() {
  std::vector<std::string> faults;
  for (int inner = 0; inner < 10; ++inner) {
    faults.push_back("Ошибка при чтении архива hostile/ten-by-ten.zip/inner" + std::to_string(inner) +
                     ".zip: " + kRatio);
  }
  return faults;
}

std::vector<std::string> ten_by_ten_documents() {
  std::vector<std::string> documents;
  // 16 GiB of declared content: 63 members of 256 MiB fit, the 64th does not.
  for (int member = 0; member < 63; ++member) {
    // Ten members go into each inner archive: member 62, the last one, becomes inner6.zip/m2.xml.
    // These members pass the listing and are refused for their ratio only when they are read.
    documents.push_back("hostile/ten-by-ten-stored.zip/inner" + std::to_string(member / 10) + ".zip/m" +
                        std::to_string(member % 10) + ".xml => ! " + kRatio);
  }
  return documents;
}

// Two kinds of failure are kept apart here. A member that cannot be read stays in the list, with
// the reason where its numbers would be, as in CrcMismatch or Encrypted. An archive that cannot be
// opened gives a fault line and no documents, as in NotAZip or Truncated. ClimbingNames has both
// results at once: "../../evil.xml" is listed and read as evil.xml, and a line tells of the
// shortened name. In DuplicateNames one dup.xml is kept and the other is named as skipped.
INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveListingTest,
    ::testing::Values(
        ListingCase{"RegistryDelivery",
                    "good/Response-80000001.zip",
                    {"good/Response-80000001.zip/report-1a2b3c4d.zip/report-1a2b3c4d.xml => 21:04:0501002:37 "
                     "21:04:0501002:38"},
                    {},
                    {"good/Response-80000001.zip/report-1a2b3c4d.zip/report-1a2b3c4d.xml => "
                     "good/Response-80000001.zip/report-1a2b3c4d.zip/report-1a2b3c4d.xml.sig"}},
        ListingCase{
            "NamesInCp866AndUtf8",
            "good/names.zip",
            {"good/names.zip/Выписки/участок 5.xml => 21:04:0501002:5",
             "good/names.zip/Планы/план.xml => 21:04:0501003:1", "good/names.zip/Справка.XML => 21:04:0501003:2"},
            {},
            {"good/names.zip/Выписки/участок 5.xml => good/names.zip/Выписки/участок 5_xml.sig",
             "good/names.zip/Справка.XML => good/names.zip/Справка.XML.p7s"}},
        ListingCase{
            "MadeByInfoZip",
            "good/infozip.zip",
            {"good/infozip.zip/a/b/two.xml => 21:04:0501004:2", "good/infozip.zip/a/one.xml => 21:04:0501004:1"},
            {},
            {"good/infozip.zip/a/b/two.xml => good/infozip.zip/a/b/two.xml.sgn"}},
        ListingCase{"EmptyFile", "hostile/empty.zip", {}, {"Ошибка при чтении архива hostile/empty.zip: пустой файл"}},
        ListingCase{"NotAZip",
                    "hostile/not-a-zip.zip",
                    {},
                    {"Ошибка при чтении архива hostile/not-a-zip.zip: не является ZIP архивом"}},
        ListingCase{"Truncated",
                    "hostile/truncated.zip",
                    {},
                    {"Ошибка при чтении архива hostile/truncated.zip: архив обрезан (скачан не полностью?)"}},
        ListingCase{"CrcMismatch",
                    "hostile/crc.zip",
                    {"hostile/crc.zip/doc.xml => ! архив повреждён: контрольная сумма не совпадает"},
                    {}},
        ListingCase{"DeflatedFaults",
                    "hostile/deflated.zip",
                    {"hostile/deflated.zip/crc.xml => ! архив повреждён: контрольная сумма не совпадает",
                     "hostile/deflated.zip/damaged.xml => ! данные элемента повреждены",
                     "hostile/deflated.zip/cut.xml => ! данные элемента обрываются",
                     "hostile/deflated.zip/longer.xml => ! данных больше, чем объявлено в архиве",
                     "hostile/deflated.zip/shorter.xml => ! данных меньше, чем объявлено в архиве"},
                    {}},
        ListingCase{
            "UnknownMethod", "hostile/method.zip", {"hostile/method.zip/doc.xml => ! неизвестный метод сжатия 77"}, {}},
        ListingCase{
            "Encrypted", "hostile/encrypted.zip", {"hostile/encrypted.zip/secret.xml => ! элемент зашифрован"}, {}},
        ListingCase{"ClimbingNames",
                    "hostile/climbing.zip",
                    {"hostile/climbing.zip/evil.xml => 21:04:0501002:1",
                     "hostile/climbing.zip/absolute/root.xml => 21:04:0501002:2",
                     "hostile/climbing.zip/Windows/drive.xml => 21:04:0501002:3"},
                    {"Ошибка при чтении архива hostile/climbing.zip/evil.xml: имя «../../evil.xml» выходит за пределы "
                     "архива и сокращено",
                     "Ошибка при чтении архива hostile/climbing.zip/absolute/root.xml: имя «/absolute/root.xml» "
                     "выходит за пределы архива и сокращено",
                     "Ошибка при чтении архива hostile/climbing.zip/Windows/drive.xml: имя «C:\\Windows\\drive.xml» "
                     "выходит за пределы архива и сокращено"}},
        ListingCase{
            "DuplicateNames",
            "hostile/duplicate.zip",
            {"hostile/duplicate.zip/dup.xml => 21:04:0501002:1"},
            {"Ошибка при чтении архива hostile/duplicate.zip/dup.xml: повторное имя в архиве, элемент пропущен"}},
        ListingCase{"ExternalEntity",
                    "hostile/entity.zip",
                    {"hostile/entity.zip/entity.xml => ! external resource refused: \"file:///etc/hostname\""},
                    {}},
        ListingCase{"FortyLevels", "hostile/nest40.zip", {}, nest40_faults()},
        ListingCase{"BlanksBomb", "hostile/blanks.zip", {"hostile/blanks.zip/blanks.xml => ! " + kRatio}, {}},
        ListingCase{"TenByTenBomb", "hostile/ten-by-ten.zip", {}, ten_by_ten_faults()},
        ListingCase{
            "TenByTenStoredBomb",
            "hostile/ten-by-ten-stored.zip",
            ten_by_ten_documents(),
            {"Ошибка при чтении архива hostile/ten-by-ten-stored.zip: распакованных данных больше 16 ГиБ (возможная "
             "ZIP-бомба), остальные элементы пропущены"}}),
    testing::name_of_case<ListingCase>);

}  // namespace
}  // namespace morwick
