// The paths the window keeps for the person: the results folder they choose, the paths
// remembered for the next start, and where each chooser opens.
#include <memory>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "main_window.hpp"
#include "message_box_answerer.hpp"
#include "platform/utf8_path.hpp"
#include "test_window_options.hpp"

using morwick::RunRequest;
using morwick::gui::MainWindow;
using morwick::gui::MainWindowOptions;
using morwick::gui::testing::MessageBoxAnswerer;
using morwick::gui::testing::StandInChooser;
using morwick::gui::testing::test_window_options;

namespace {

std::filesystem::path to_path(const QString& text) { return morwick::path_from_utf8(text.toStdString()); }

// Makes the parent folders, then an empty file; an existing file is truncated. A failed QVERIFY
// marks the test as failed but returns only from this helper, so the caller goes on.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

// Drives a real MainWindow by mouse clicks, with the chooser, the settings and the run starter
// supplied by the test. QtTest uses one object for all the tests, so files made in fixture_ by one
// test or data row are still there for the next.
class WindowPathsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before each test function and each data row.
  void init() {
    QVERIFY(fixture_.isValid());
    chooser_ = std::make_shared<StandInChooser>();
    settings_ = std::make_shared<QSettings>(fixture_.filePath("settings.ini"), QSettings::IniFormat);
    // The INI file lies in the fixture folder and outlives a row; without clearing it, paths
    // remembered by one row would show up in the next row's window.
    settings_->clear();
    starts_ = 0;
  }

  void chosen_results_folder_is_shown_and_used() {
    MainWindowOptions options = options_with_starter();
    MainWindow window(std::move(options));
    // The window shares this chooser, so an answer queued after the window is built still reaches
    // it, provided it is queued before the click.
    chooser_->directory_answers = {fixture_.filePath("chosen")};
    QDir().mkpath(fixture_.filePath("chosen"));

    QTest::mouseClick(&window.change_results_button(), Qt::LeftButton);

    QCOMPARE(window.info_label().text(), QStringLiteral("\U0001F4BE Результаты будут сохранены в папке ") +
                                             QDir::toNativeSeparators(fixture_.filePath("chosen")));
    window.xml_entry().setText(fixture_.path());
    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QCOMPARE(started_in_, to_path(fixture_.filePath("chosen")));
  }

  // No answer is queued, so the chooser returns a null text, as a cancelled dialog does. The call
  // count shows that the chooser was really asked and the default was not kept merely because the
  // click did nothing.
  void cancelled_results_chooser_keeps_the_default() {
    MainWindow window(options_with_starter());
    QTest::mouseClick(&window.change_results_button(), Qt::LeftButton);
    QCOMPARE(chooser_->directory_calls, 1);
    QCOMPARE(window.info_label().text(),
             QStringLiteral("\U0001F4BE Результаты будут сохранены в папке 'results' рядом с программой"));
    QCOMPARE(window.results_directory(), to_path(fixture_.filePath("results")));
  }

  void results_folder_that_cannot_be_made_offers_another() {
    // A regular file stands where a parent folder is needed, so "a-file/results" cannot be created
    // whatever the permissions are.
    touch(fixture_.filePath("a-file"));
    MainWindowOptions options = options_with_starter();
    options.results_directory = to_path(fixture_.filePath("a-file/results"));
    MainWindow window(std::move(options));
    QDir().mkpath(fixture_.filePath("other"));
    chooser_->directory_answers = {fixture_.filePath("other")};
    // Must exist before the click on the start button, because the box is expected to be answered
    // by the time that click returns. The inspector finds the button by its text; once pressed,
    // the box is hidden and the answerer does not look for OK.
    MessageBoxAnswerer answerer([](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons()) {
        if (button->text() == QStringLiteral("Выбрать другую папку…")) button->click();
      }
    });
    window.xml_entry().setText(fixture_.path());

    QTest::mouseClick(&window.start_button(), Qt::LeftButton);

    QCOMPARE(answerer.answered().size(), 1);
    QCOMPARE(answerer.answered().front().icon, QMessageBox::Critical);
    QCOMPARE(answerer.answered().front().text, QStringLiteral("Не удалось создать папку результатов ") +
                                                   QDir::toNativeSeparators(fixture_.filePath("a-file/results")));
    // Choosing another folder does not start the run by itself: the count stays 0 until the second
    // click, which makes it 1.
    QCOMPARE(starts_, 0);
    QCOMPARE(window.results_directory(), to_path(fixture_.filePath("other")));
    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QCOMPARE(starts_, 1);
    QCOMPARE(started_in_, to_path(fixture_.filePath("other")));
  }

  // Kept at a start; at the next window, a path that no longer exists is left out.
  void paths_are_remembered_and_a_vanished_one_left_out_data() {
    QTest::addColumn<QString>("removed");  // under the fixture; empty: nothing removed
    QTest::newRow("all there") << QString();
    QTest::newRow("XML folder gone") << "xml";
    QTest::newRow("list gone") << "list.xlsx";
    QTest::newRow("results folder gone") << "chosen";
  }

  // The first window stores the paths in settings_, and the second, built with the same settings
  // object, reads them back. Between the two, the item named by the row is deleted. The items are
  // made anew for each row, since the row before may have removed one.
  void paths_are_remembered_and_a_vanished_one_left_out() {
    QFETCH(QString, removed);
    QDir().mkpath(fixture_.filePath("xml"));
    QDir().mkpath(fixture_.filePath("chosen"));
    touch(fixture_.filePath("list.xlsx"));
    {
      // The inner scope destroys the first window before anything is removed and before the next
      // one is built.
      MainWindow first(options_with_starter());
      first.xml_entry().setText(QDir::toNativeSeparators(fixture_.filePath("xml")));
      first.excel_entry().setText(QDir::toNativeSeparators(fixture_.filePath("list.xlsx")));
      chooser_->directory_answers = {fixture_.filePath("chosen")};
      QTest::mouseClick(&first.change_results_button(), Qt::LeftButton);
      // The starter refuses this run by returning false; the paths have to be remembered all the
      // same.
      QTest::mouseClick(&first.start_button(), Qt::LeftButton);
      QCOMPARE(starts_, 1);
    }
    // The suffix picks the way to delete: "list.xlsx" is removed as a file, "xml" and "chosen" as
    // folders with their contents, and the empty text of the first row removes nothing.
    if (removed.endsWith(".xlsx")) {
      QVERIFY(QFile::remove(fixture_.filePath(removed)));
    } else if (!removed.isEmpty()) {
      QVERIFY(QDir(fixture_.filePath(removed)).removeRecursively());
    }

    MainWindow next(options_with_starter());

    QCOMPARE(next.xml_entry().text(),
             removed == "xml" ? QString() : QDir::toNativeSeparators(fixture_.filePath("xml")));
    QCOMPARE(next.excel_entry().text(),
             removed == "list.xlsx" ? QString() : QDir::toNativeSeparators(fixture_.filePath("list.xlsx")));
    // A remembered folder that exists wins over the one given in the options. With "chosen"
    // removed, the window falls back to the options' "results"; with "xml" removed, it still uses
    // "chosen", as each path is judged on its own.
    QCOMPARE(next.results_directory(),
             to_path(fixture_.filePath(removed == "chosen" ? QStringLiteral("results") : QStringLiteral("chosen"))));
  }

  void nothing_is_remembered_without_settings() {
    MainWindowOptions options = options_with_starter();
    // A null settings pointer is allowed: the window must still be built and reach the starter
    // once.
    options.settings = nullptr;
    MainWindow window(std::move(options));
    window.xml_entry().setText(fixture_.path());
    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QCOMPARE(starts_, 1);
  }

  // Where a chooser opens, from the text in its field and the remembered path.
  void choosers_open_at_the_typed_path_data() {
    QTest::addColumn<bool>("xml_field");
    QTest::addColumn<QString>("typed");       // under the fixture ("" none; "/" a path elsewhere)
    QTest::addColumn<QString>("remembered");  // under the fixture
    QTest::addColumn<QString>("start");       // under the fixture; empty: no start
    QTest::newRow("typed folder") << true << "data/xml"
                                  << "old"
                                  << "data/xml";
    // The start is the nearest folder that exists: neither "deeper" nor "new" does, so the search
    // ends at "data/xml".
    QTest::newRow("typed folder not there yet") << true << "data/xml/new/deeper"
                                                << "old"
                                                << "data/xml";
    // A folder chooser cannot open at a file, so it gets the file's folder; the file chooser in
    // the next row gets the file itself.
    QTest::newRow("typed file, folder chooser") << true << "data/list.xlsx"
                                                << "old"
                                                << "data";
    QTest::newRow("typed file, file chooser") << false << "data/list.xlsx"
                                              << "old"
                                              << "data/list.xlsx";
    QTest::newRow("empty field: remembered") << true << ""
                                             << "old"
                                             << "old";
    // The remembered path is treated like a typed one: "old/gone.xlsx" is missing, so its folder
    // "old" is used.
    QTest::newRow("empty field: remembered list gone") << false << ""
                                                       << "old/gone.xlsx"
                                                       << "old";
    QTest::newRow("nothing to go by") << true << ""
                                      << ""
                                      << "";
  }

  void choosers_open_at_the_typed_path() {
    QFETCH(bool, xml_field);
    QFETCH(QString, typed);
    QFETCH(QString, remembered);
    QFETCH(QString, start);
    // Only these items are made; "data/xml/new" and "old/gone.xlsx" have to stay absent for their
    // rows to mean anything.
    QDir().mkpath(fixture_.filePath("data/xml"));
    QDir().mkpath(fixture_.filePath("old"));
    touch(fixture_.filePath("data/list.xlsx"));
    if (!remembered.isEmpty()) {
      // Stored before the window is built, under the key that belongs to the field being tested.
      settings_->setValue(xml_field ? "paths/xml_directory" : "paths/excel_file", fixture_.filePath(remembered));
    }
    MainWindow window(options_with_starter());
    QLineEdit& field = xml_field ? window.xml_entry() : window.excel_entry();
    // Set after construction, because a new window fills its fields from the remembered paths; for
    // the empty-field rows this clears the field again.
    field.setText(typed.isEmpty() ? QString() : QDir::toNativeSeparators(fixture_.filePath(typed)));

    QTest::mouseClick(&field, Qt::LeftButton);

    // The sum shows that one click on the field opened exactly one dialog, of either kind.
    QCOMPARE(chooser_->directory_calls + chooser_->file_calls, 1);
    QCOMPARE(chooser_->last_start, start.isEmpty() ? QString() : fixture_.filePath(start));
  }

 private:
  // Builds the options shared by the tests: the current chooser and settings, a default results
  // folder in the fixture, and a starter that counts its calls and notes the output folder. The
  // starter captures this, so a window must not outlive the test object.
  MainWindowOptions options_with_starter() {
    MainWindowOptions options = test_window_options(
        chooser_, [this](const RunRequest& request, std::shared_ptr<morwick::ProgressSink>, std::function<void()>) {
          ++starts_;
          started_in_ = request.output_directory;
          return false;  // as a refused start: the window stays ready
        });
    options.results_directory = to_path(fixture_.filePath("results"));
    options.settings = settings_;
    return options;
  }

  // Declared first and so destroyed last: the settings can still write their INI file before the
  // folder is deleted.
  QTemporaryDir fixture_;
  std::shared_ptr<StandInChooser> chooser_;
  std::shared_ptr<QSettings> settings_;
  int starts_ = 0;
  std::filesystem::path started_in_;
};

// Supplies main() with the application object that widgets need, and runs the private slots as
// tests.
QTEST_MAIN(WindowPathsTest)
#include "window_paths_test.moc"
