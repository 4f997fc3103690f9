// The seeker over folders that hold archives: documents inside them listed, read, counted
// and copied like files, with their signatures; faults written in walk order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "seeker/file_seeker.hpp"
#include "support/registry_documents.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::extract_holding;
using testing::read_file;
using testing::TempDir;

const fs::path kFixtures = path_from_utf8(MORWICK_ARCHIVE_FIXTURES);
constexpr const char* N = "21:04:0501002:37";

// base / relative with the platform's separator, as the seeker writes paths.
std::string under(const fs::path& base, std::string_view relative) {
  return path_to_utf8((base / path_from_utf8(relative)).make_preferred());
}

// The input and output folders lie side by side in a temporary folder that each test gets anew, so
// copies written to out() are not met by a walk of input(). Files written through dir_ with an
// "in/" prefix land in the same folder as those from place().
class ArchiveDocumentsTest : public ::testing::Test {
 protected:
  // Copies a fixture archive into the input folder under the given name.
  void place(std::string_view fixture, std::string_view as) const {
    const fs::path target = input() / path_from_utf8(as);
    // A name such as "sub/broken.zip" needs its folder first, as copy_file does not create one.
    // Without copy options it also fails if the target exists, so fixtures need distinct names.
    fs::create_directories(target.parent_path());
    fs::copy_file(kFixtures / path_from_utf8(fixture), target);
  }
  fs::path input() const { return dir_.path() / "in"; }
  fs::path out() const { return dir_.path() / "out"; }

  TempDir dir_;
};

TEST_F(ArchiveDocumentsTest, ListsMembersWhereTheWalkMeetsTheArchiveAndCountsThemAsFiles) {
  place("good/Response-80000001.zip", "Response-80000001.ZIP");
  place("hostile/not-a-zip.zip", "sub/broken.zip");

  FileSeeker seeker(path_to_utf8(input()), path_to_utf8(out()));
  // Must be in place before find_xml_files, since the broken archive is reported during the walk,
  // ahead of the line with the count.
  DiagnosticCapture capture;
  seeker.find_xml_files();
  seeker.process_files();

  ASSERT_EQ(seeker.xml_files().size(), 1u);
  // The path of a member runs on through the archives as if they were folders, here through a zip
  // inside a zip. The outer name keeps its upper-case ending, which is still taken for an archive.
  const std::string member = under(input(), "Response-80000001.ZIP/report-1a2b3c4d.zip/report-1a2b3c4d.xml");
  EXPECT_EQ(seeker.xml_files()[0].file_path_text(), member);
  // The archive that could not be opened adds nothing to the count; only the one document does.
  EXPECT_EQ(seeker.get_statistics().total_xml_files, 1u);
  EXPECT_EQ(seeker.get_statistics().total_cadastral_numbers, 2u);
  EXPECT_EQ(seeker.cadastral_records()[0].file_path(), member);
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{
                "Ошибка при чтении архива " + under(input(), "sub/broken.zip") + ": не является ZIP архивом",
                "Найдено XML файлов: 1", "Всего найдено кадастровых номеров: 2"}));

  FileSeeker without(path_to_utf8(input()), path_to_utf8(out()));
  // Has to be set before the walk, which is where archives are opened or passed by.
  without.set_read_archives(false);
  EXPECT_TRUE(without.find_xml_files().empty());
}

TEST_F(ArchiveDocumentsTest, DamagedMemberIsOneLineAndCountsAsAFileWithoutNumbers) {
  place("hostile/crc.zip", "crc.zip");
  FileSeeker seeker(path_to_utf8(input()), path_to_utf8(out()));
  seeker.find_xml_files();
  // Capturing starts after the walk, so the line with the number of files found is not among those
  // compared.
  DiagnosticCapture capture;
  seeker.process_files();

  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Ошибка при обработке файла " + under(input(), "crc.zip/doc.xml") +
                                          ": архив повреждён: контрольная сумма не совпадает",
                                      "Всего найдено кадастровых номеров: 0"}));
  EXPECT_EQ(seeker.get_statistics().total_xml_files, 1u);
  EXPECT_EQ(seeker.get_statistics().files_with_numbers, 0u);
}

TEST_F(ArchiveDocumentsTest, SameNameInAFolderAndAnArchiveGivesTwoCopiesEachWithItsSignature) {
  place("same-name/a.xml", "a.xml");
  place("same-name/x.zip", "x.zip");
  dir_.write("in/a.xml.sig", "loose signature");

  FileSeeker seeker(path_to_utf8(input()), path_to_utf8(out()));
  seeker.find_xml_files();
  seeker.process_files();
  // Colons in a number become underscores in the file name. Both documents hold the first number
  // and are called a.xml, so the second one met gets " (2)" before its extension; under the second
  // number only the member is copied, and it keeps the plain name.
  seeker.move_files_to_temp({N, "21:04:0501002:38"});

  // The walk takes "a.xml" before "x.zip"; each copy keeps its own signature.
  const fs::path loose_copy = out() / "21_04_0501002_37_a.xml";
  const fs::path member_copy = out() / "21_04_0501002_37_a (2).xml";
  EXPECT_EQ(seeker.xml_files()[0].file_path_text(), under(input(), "a.xml"));
  EXPECT_EQ(read_file(loose_copy), read_file(input() / "a.xml"));
  // += appends the text without a separator, unlike /, and works on a temporary because the path
  // is const.
  EXPECT_EQ(read_file(fs::path(loose_copy) += ".sig"), "loose signature");
  EXPECT_EQ(read_file(member_copy), extract_holding({N, "21:04:0501002:38"}));
  // The member's own signature: DER, a SEQUENCE of a two-byte length.
  EXPECT_TRUE(read_file(fs::path(member_copy) += ".sig").starts_with("\x30\x82"));
  // The member's second copy and its signature's are links to the first: inflated once.
  EXPECT_TRUE(fs::equivalent(member_copy, out() / "21_04_0501002_38_a.xml"));
  EXPECT_TRUE(fs::equivalent(fs::path(member_copy) += ".sig", out() / "21_04_0501002_38_a.xml.sig"));
}

// Mixes sound, damaged, nested and encrypted archives, so that faults and records from several of
// them could change places if results were given out as threads finish.
TEST_F(ArchiveDocumentsTest, RecordsAndLinesStayInOneOrderWhateverTheThreads) {
  for (const char* fixture : {"good/names.zip", "good/infozip.zip", "hostile/climbing.zip", "hostile/duplicate.zip",
                              "hostile/crc.zip", "hostile/nest40.zip", "hostile/encrypted.zip"}) {
    place(fixture, fixture);
  }
  dir_.write("in/loose.xml", extract_holding({N}));

  std::vector<std::vector<std::string>> outcomes;
  for (const unsigned threads : {1u, 4u}) {
    FileSeeker seeker = FileSeeker::without_target_folder(path_to_utf8(input()));
    seeker.set_thread_count(threads);
    // Made anew in each round, so an outcome holds the lines of one thread count only.
    DiagnosticCapture capture;
    seeker.find_xml_files();
    seeker.process_files();
    std::vector<std::string> outcome = capture.lines();
    for (const CadastralRecord& record : seeker.cadastral_records()) {
      // Records follow the diagnostics in one list, so a single comparison covers the order of
      // both.
      outcome.push_back(record.file_path() + "\t" + record.number());
    }
    outcomes.push_back(std::move(outcome));
  }
  EXPECT_EQ(outcomes[0], outcomes[1]);
  // Guards the comparison above, which two nearly empty outcomes would also pass.
  EXPECT_GT(outcomes[0].size(), 15u);
}

}  // namespace
}  // namespace morwick
