// The start button and the runs it starts: its outcomes, the guard against a second run,
// and whole runs of the core shown in the window.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "main_window.hpp"
#include "message_box_answerer.hpp"
#include "platform/utf8_path.hpp"
#include "run/results_folder_lock.hpp"
#include "test_window_options.hpp"

using morwick::ProgressSink;
using morwick::RunRequest;
using morwick::gui::MainWindow;
using morwick::gui::ProgressWindow;
using morwick::gui::RunStarter;
using morwick::gui::testing::MessageBoxAnswerer;
using morwick::gui::testing::test_window_options;

namespace {

// Stands in for the core's start: records what it was given and always starts.
// The run goes on until the test finishes it from a worker thread.
struct FakeRun {
  // Goes up with each accepted start, so a test can tell a refused second click (still 1) from a
  // new run (2).
  int starts = 0;
  std::string xml_text;
  std::string excel_text;
  std::filesystem::path output_directory;
  bool trim_texts = false;
  std::shared_ptr<ProgressSink> sink;
  // Kept from the latest start until finish() calls it; a new start overwrites it.
  std::function<void()> on_finished;
  // Shared with the request, so a test can read here what the window sets after the run has begun.
  std::shared_ptr<std::atomic<bool>> cancel_flag;

  // The returned function captures this object by pointer, so the FakeRun must outlive the window
  // that holds it. The tests declare the run before the window, and the window is therefore
  // destroyed first. Returning true reports an accepted start, though no work is done.
  RunStarter starter() {
    return [this](const RunRequest& request, std::shared_ptr<ProgressSink> run_sink, std::function<void()> finished) {
      ++starts;
      xml_text = request.xml_text;
      excel_text = request.excel_text;
      output_directory = request.output_directory;
      trim_texts = request.trim_texts;
      cancel_flag = request.cancel_flag;
      sink = std::move(run_sink);
      on_finished = std::move(finished);
      return true;
    };
  }

  // The worker's last act, from the worker's thread.
  void finish() {
    // Needs a start beforehand: an empty on_finished would throw inside the thread and end the
    // program. The thread gets a copy of the callback. After join() the callback has returned, but
    // the window may take note only when its event loop runs, so callers wait with the QTRY
    // macros.
    std::thread worker(on_finished);
    worker.join();
  }
};

// Puts each number in its own element, in the order given; an empty list leaves just the root
// element. The text goes in unescaped, so it must not hold characters such as < or &.
QString number_document(const QStringList& numbers) {
  QString body;
  for (const QString& number : numbers) body += QStringLiteral("  <CadastralNumber>%1</CadastralNumber>\n").arg(number);
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Extract>\n%1</Extract>\n").arg(body);
}

// Makes the parent folders first, so "xml/sub/b.xml" needs no preparation, and replaces what the
// file held. Empty content still leaves an empty file, which the "a-file" fixture relies on. The
// file is closed on return, before a run reads it. The return type must be void, because QVERIFY
// contains a plain return.
void write_file(const QString& path, const QString& content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content.toUtf8());
}

// toStdString() gives UTF-8 whatever the system's code page, which is the form path_from_utf8
// takes.
std::string to_utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// The tests use two kinds of run. With FakeRun a test decides when the run ends, so it can look at
// the window in the middle of it; with real_run_options() the core works on files in a temporary
// folder. A MessageBoxAnswerer has to exist before the action that opens a box, since a modal box
// would otherwise hold up the test.
class RunWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The spaces around both texts must arrive untouched: the window hands over what was typed and
  // asks for trimming through trim_texts.
  void start_passes_the_fields_as_typed_and_the_window_sink() {
    FakeRun run;
    MainWindow window(test_window_options(nullptr, run.starter()));
    window.xml_entry().setText("  /данные/xml  ");
    window.excel_entry().setText(" список.xlsx");
    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QCOMPARE(run.starts, 1);
    QCOMPARE(QString::fromStdString(run.xml_text), QStringLiteral("  /данные/xml  "));
    QCOMPARE(QString::fromStdString(run.excel_text), QStringLiteral(" список.xlsx"));
    // The test names no folder itself, so this one has to come from test_window_options.
    QCOMPARE(run.output_directory.filename(), std::filesystem::path("results-of-a-window-under-test"));
    QVERIFY(run.trim_texts);
    // Compares addresses: the run must report to the window's own sink, not to another one.
    QCOMPARE(run.sink.get(), static_cast<ProgressSink*>(&window.progress_sink()));
    run.finish();
    QTRY_VERIFY(!window.run_in_progress());
  }

  void start_is_refused_while_a_run_goes_on() {
    FakeRun run;
    MainWindow window(test_window_options(nullptr, run.starter()));
    QSignalSpy finished(&window, &MainWindow::run_finished);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QCOMPARE(run.starts, 1);
    QVERIFY(window.run_in_progress());
    QVERIFY(!window.start_button().isEnabled());
    // Qt drops clicks on a disabled button, so this click alone would not reach the guard behind
    // it. The direct call of pars() does, and the count must still be 1.
    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    window.pars();
    QCOMPARE(run.starts, 1);

    run.finish();
    QTRY_COMPARE(finished.size(), 1);
    // Checked right after the signal: the window has to be ready for the next run by then, as the
    // second start below confirms.
    QVERIFY(window.start_button().isEnabled());
    QVERIFY(!window.run_in_progress());
    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QCOMPARE(run.starts, 2);
    run.finish();
    QTRY_COMPARE(finished.size(), 2);
  }

  // Starts that the core refuses: an error box owned by the window, and the window ready again.
  void refused_starts_data() {
    QTest::addColumn<QString>("xml_text");
    QTest::addColumn<QString>("excel_text");  // under the fixture; empty for none
    QTest::addColumn<QString>("results");     // under the fixture
    QTest::addColumn<bool>("hold_lock");
    QTest::addColumn<QString>("text");  // the start of the message, "{results}" for the folder
    // An empty name makes refused_starts() leave the Excel field alone.
    const QString none;
    QTest::newRow("missing XML directory")
        << "missing" << none << "results" << false << "Выберите существующую директорию с XML файлами";
    // The fixture never writes list.xlsx, so the path is well formed but leads to no file.
    QTest::newRow("list naming nothing") << "xml"
                                         << "list.xlsx"
                                         << "results" << false << "Выберите существующий Excel файл со списком номеров";
    // "a-file" is written as a regular file, so no folder can be made beneath it.
    QTest::newRow("results folder not made")
        << "xml" << none << "a-file/results" << false << "Не удалось создать папку результатов {results}";
    QTest::newRow("results folder busy") << "xml" << none << "results" << true << "Папка результатов {results} занята";
  }

  void refused_starts() {
    QFETCH(QString, xml_text);
    QFETCH(QString, excel_text);
    QFETCH(QString, results);
    QFETCH(bool, hold_lock);
    QFETCH(QString, text);
    QTemporaryDir fixture;
    // A good document, so that in the rows using "xml" the start can be refused only for the row's
    // own reason.
    write_file(fixture.filePath("xml/a.xml"), number_document({"21:04:0501002:37"}));
    write_file(fixture.filePath("a-file"), "");
    const std::filesystem::path results_path = morwick::path_from_utf8(to_utf8(fixture.filePath(results)));
    // Holds the lock until the test ends, standing for another run in the same folder; stays empty
    // in the other rows. The folder is created here because the window has not yet had a chance to
    // make it.
    std::optional<morwick::ResultsFolderLock> other_run;
    if (hold_lock) {
      std::filesystem::create_directories(results_path);
      other_run = morwick::ResultsFolderLock::try_acquire(results_path);
      QVERIFY(other_run.has_value());
    }
    morwick::gui::MainWindowOptions options = real_run_options(fixture);
    options.results_directory = results_path;
    MainWindow window(std::move(options));
    MessageBoxAnswerer answerer;
    window.xml_entry().setText(QDir::toNativeSeparators(fixture.filePath(xml_text)));
    // filePath() of an empty name would still give the fixture's own folder, so the field is
    // skipped instead.
    if (!excel_text.isEmpty()) window.excel_entry().setText(QDir::toNativeSeparators(fixture.filePath(excel_text)));

    QTest::mouseClick(&window.start_button(), Qt::LeftButton);

    // No waiting is needed: the refusal and its box both happen inside the click.
    QCOMPARE(answerer.answered().size(), 1);
    QCOMPARE(answerer.answered().front().icon, QMessageBox::Critical);
    QCOMPARE(answerer.answered().front().title, QStringLiteral("Ошибка"));
    // The separators are the system's (the window shows native ones), not what is checked.
    const QString expected = text.replace(QStringLiteral("{results}"), QString::fromStdString(results_path.string()));
    // Only the start is compared, so the message may go on with further details.
    QVERIFY2(
        QDir::fromNativeSeparators(answerer.answered().front().text).startsWith(QDir::fromNativeSeparators(expected)),
        qPrintable(answerer.answered().front().text));
    QCOMPARE(answerer.answered().front().owner.data(), &window);
    QVERIFY(!window.run_in_progress());
    QVERIFY(window.start_button().isEnabled());
  }

  void run_shows_its_stages_then_the_results() {
    QTemporaryDir fixture;
    write_file(fixture.filePath("xml/a.xml"), number_document({"21:04:0501002:37", "21:04:0501002:38"}));
    write_file(fixture.filePath("xml/sub/b.xml"), number_document({"21:04:0501002:37"}));
    MainWindow window(real_run_options(fixture));
    QList<QPair<QString, int>> stages;
    // Keeps an entry only when the label changes, with the bar's value at that moment. If one
    // label came with 50 and then 60, the list would hold 50 alone, so progress within a stage
    // does not disturb the comparison.
    window.progress_sink().set_stage_observer([&](ProgressWindow& progress) {
      const QPair<QString, int> stage(progress.label()->text(), progress.bar()->value());
      if (stages.isEmpty() || stages.back().first != stage.first) stages.append(stage);
    });
    MessageBoxAnswerer answerer;
    QSignalSpy finished(&window, &MainWindow::run_finished);
    window.show();
    window.xml_entry().setText(QDir::toNativeSeparators(fixture.filePath("xml")));

    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    // The core works on real files here, so the limit is 20 seconds instead of the macro's default
    // 5.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);

    const QList<QPair<QString, int>> expected = {
        {QStringLiteral("Поиск XML файлов..."), 10},
        {QStringLiteral("Анализ найденных файлов..."), 30},
        {QStringLiteral("Извлечение кадастровых номеров..."), 50},
        {QStringLiteral("Организация всех найденных файлов..."), 75},
        {QStringLiteral("Подготовка результатов..."), 85},
        {QStringLiteral("Создание отчета..."), 95},
    };
    QCOMPARE(stages, expected);
    QCOMPARE(answerer.answered().size(), 1);
    QCOMPARE(answerer.answered().front().title, QStringLiteral("Результаты обработки"));
    // The two are a.xml and sub/b.xml, so the search must also go into subfolders.
    QVERIFY(answerer.answered().front().text.contains(QStringLiteral("XML файлов обработано: 2")));
    QVERIFY(QFile::exists(fixture.filePath("results/processing_report.txt")));
    // Neither the progress window nor the result box may be left blocking the main window.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(window.start_button().isEnabled());
  }

  void run_goes_on_after_the_person_closes_the_progress_window() {
    QTemporaryDir fixture;
    write_file(fixture.filePath("xml/a.xml"), number_document({"21:04:0501002:37", "21:04:0501002:38"}));
    write_file(fixture.filePath("xml/b.xml"), number_document({"21:04:0501002:39"}));
    MainWindow window(real_run_options(fixture));
    int stages_seen = 0;
    bool guard_held = false;
    window.progress_sink().set_stage_observer([&](ProgressWindow& progress) {
      // Counts each call but acts on the first one only. The total is compared with 1 at the end.
      if (++stages_seen > 1) return;
      QVERIFY(progress.close());
      // The main window takes input again, yet no second run can start.
      QTest::mouseClick(&window.start_button(), Qt::LeftButton);
      window.pars();
      // Stored now and checked after the run, when the button is enabled again and the guard could
      // no longer be seen.
      guard_held = !window.start_button().isEnabled() && window.run_in_progress();
    });
    MessageBoxAnswerer answerer;
    QSignalSpy finished(&window, &MainWindow::run_finished);
    window.show();
    window.xml_entry().setText(QDir::toNativeSeparators(fixture.filePath("xml")));

    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);

    QCOMPARE(stages_seen, 1);  // later updates of the closed window did nothing
    QVERIFY(guard_held);
    QCOMPARE(answerer.answered().size(), 1);
    QCOMPARE(answerer.answered().front().icon, QMessageBox::Information);
    QCOMPARE(answerer.answered().front().title, QStringLiteral("Результаты обработки"));
    QVERIFY(QFile::exists(fixture.filePath("results/processing_report.txt")));
    // a.xml holds two numbers and b.xml one, so 2 + 1 = 3 copies: a document is copied once for
    // each of its numbers.
    QCOMPARE(QDir(fixture.filePath("results/all_xml_files")).entryList(QDir::Files).size(), 3);
    QVERIFY(window.start_button().isEnabled());
  }

  // The value is both the answer given to the question and the expected state of the cancel flag.
  void closing_during_a_run_asks_first_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("yes: stop, then close") << true;
    QTest::newRow("no: go on") << false;
  }

  void closing_during_a_run_asks_first() {
    QFETCH(bool, stop);
    FakeRun run;
    MainWindow window(test_window_options(nullptr, run.starter()));
    QSignalSpy closed(&window, &MainWindow::closed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QVERIFY(window.run_in_progress());
    bool fits_the_screen = false;
    // The geometry is measured while the box is open, because the box is gone once close()
    // returns.
    MessageBoxAnswerer answerer(
        [&](QMessageBox& box) { fits_the_screen = box.screen()->availableGeometry().contains(box.frameGeometry()); });
    // Set before close(), which does not return until the question is answered.
    answerer.set_answer(stop ? QMessageBox::Yes : QMessageBox::No);

    // Refused for either answer, because the run is still going. FakeRun ignores the cancel flag,
    // so the run lasts until finish() and the waiting state can be examined.
    QVERIFY(!window.close());
    QVERIFY(fits_the_screen);

    QCOMPARE(answerer.answered().size(), 1);
    QCOMPARE(answerer.answered().front().icon, QMessageBox::Question);
    QCOMPARE(answerer.answered().front().text, QStringLiteral("Обработка ещё идёт. Прервать её?"));
    QCOMPARE(answerer.answered().front().owner.data(), &window);
    QCOMPARE(run.cancel_flag->load(), stop);
    QVERIFY(window.isVisible());  // the run is not left halfway: the window waits for its end
    QVERIFY(!window.close());     // a second close does not ask again while stopping
    // After "yes" the second close is silent and the count stays 1; after "no" the person is asked
    // again, which makes 2.
    QCOMPARE(answerer.answered().size(), stop ? 1 : 2);

    run.finish();
    QTRY_VERIFY(!window.run_in_progress());
    // After "yes" the window closes by itself once the run ends; after "no" it stays open and
    // closed() is not emitted.
    QCOMPARE(window.isVisible(), !stop);
    QCOMPARE(closed.size(), stop ? 1 : 0);
  }

  void a_run_ending_while_the_question_is_open_closes_both() {
    FakeRun run;
    MainWindow window(test_window_options(nullptr, run.starter()));
    QSignalSpy closed(&window, &MainWindow::closed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QVERIFY(window.run_in_progress());
    // The run ends while the question waits for an answer.
    MessageBoxAnswerer answerer([&](QMessageBox& question) {
      // finish() only delivers the end from the worker's thread. The QTRY loop then processes
      // events, which lets the window react and take the question away while close() is still
      // waiting.
      run.finish();
      QTRY_VERIFY(!question.isVisible());
    });

    // Accepted this time: no run is left when the question goes away, so the same close request
    // goes through.
    QVERIFY(window.close());

    QCOMPARE(answerer.answered().size(), 1);
    QCOMPARE(answerer.answered().front().icon, QMessageBox::Question);
    QVERIFY(!window.run_in_progress());
    QVERIFY(!window.isVisible());
    // Exactly once, although the run's end and the close request meet here.
    QCOMPARE(closed.size(), 1);
    QVERIFY(!run.cancel_flag->load());  // nothing was left to stop
  }

  void cancel_stops_the_run_before_its_next_copy() {
    QTemporaryDir fixture;
    for (int i = 0; i < 40; ++i) {
      write_file(fixture.filePath(QStringLiteral("xml/doc_%1.xml").arg(i)),
                 number_document({QStringLiteral("21:04:0501002:%1").arg(i)}));
    }
    MainWindow window(real_run_options(fixture));
    bool pressed = false;
    window.progress_sink().set_stage_observer([&](ProgressWindow& progress) {
      // The label stays the same over several updates, so the flag limits the test to one press,
      // at the first update of the copying stage.
      if (pressed || progress.label()->text() != QStringLiteral("Организация всех найденных файлов...")) return;
      pressed = true;
      QTest::mouseClick(progress.findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
      // The button must go dead at once, so that the person sees the request was taken.
      QVERIFY(!progress.findChild<QPushButton*>("cancel_button")->isEnabled());
    });
    MessageBoxAnswerer answerer;
    QSignalSpy finished(&window, &MainWindow::run_finished);
    window.show();
    window.xml_entry().setText(QDir::toNativeSeparators(fixture.filePath("xml")));

    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);

    QVERIFY(pressed);
    QCOMPARE(answerer.answered().size(), 1);
    QVERIFY2(answerer.answered().front().text.startsWith(QStringLiteral("Обработка прервана пользователем\n")),
             qPrintable(answerer.answered().front().text));
    // Pressed as the copies began: none was made, and no temporary file is left.
    const QDir results(fixture.filePath("results"));
    // Hidden files are listed too, so a leftover with a hidden name would be counted.
    QCOMPARE(QDir(results.filePath("all_xml_files")).entryList(QDir::Files | QDir::Hidden).size(), 0);
    // A cancelled run still writes its report, and the report has to say that it was cut short.
    QFile report(results.filePath("processing_report.txt"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    // Windows reports end their lines with CR LF, for Notepad.
    const QString report_text =
        QString::fromUtf8(report.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY2(report_text.contains(QStringLiteral("\nОбработка прервана пользователем\n")), qPrintable(report_text));
    // By the time run_finished arrives the run must have let go of the folder, or the next start
    // would find it busy.
    QVERIFY(morwick::ResultsFolderLock::try_acquire(morwick::path_from_utf8(to_utf8(results.path()))).has_value());
  }

  void run_that_finds_no_number_warns() {
    QTemporaryDir fixture;
    // The XML is well formed and has the right element; only its text is no cadastral number. The
    // run therefore starts and ends normally, with a warning in place of results.
    write_file(fixture.filePath("xml/a.xml"), number_document({"not a number"}));
    MainWindow window(real_run_options(fixture));
    MessageBoxAnswerer answerer;
    QSignalSpy finished(&window, &MainWindow::run_finished);
    window.xml_entry().setText(QDir::toNativeSeparators(fixture.filePath("xml")));

    QTest::mouseClick(&window.start_button(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);

    QCOMPARE(answerer.answered().size(), 1);
    QCOMPARE(answerer.answered().front().icon, QMessageBox::Warning);
    QCOMPARE(answerer.answered().front().title, QStringLiteral("Предупреждение"));
    QCOMPARE(answerer.answered().front().text, QStringLiteral("Кадастровые номера не найдены в XML файлах"));
    QVERIFY(!QFile::exists(fixture.filePath("results/processing_report.txt")));
  }

  // The inputs are checked before anything is made: no empty results folder is left behind.
  void blank_xml_field_shows_the_error_and_makes_no_folder() {
    QTemporaryDir fixture;
    MainWindow window(real_run_options(fixture));
    MessageBoxAnswerer answerer;
    // Spaces alone must count as no folder given, although the window passes the text on as typed.
    window.xml_entry().setText("   ");

    QTest::mouseClick(&window.start_button(), Qt::LeftButton);

    QCOMPARE(answerer.answered().size(), 1);
    QCOMPARE(answerer.answered().front().icon, QMessageBox::Critical);
    QCOMPARE(answerer.answered().front().text, QStringLiteral("Выберите существующую директорию с XML файлами"));
    QVERIFY(!QFileInfo::exists(fixture.filePath("results")));
    QVERIFY(!window.run_in_progress());
  }

 private:
  // Takes the usual test options but plugs in the core's own start, with results going inside the
  // fixture, which removes them when it is destroyed. The folder is only named here, not created:
  // the blank field test depends on its absence. The fixture has to outlive the run.
  static morwick::gui::MainWindowOptions real_run_options(const QTemporaryDir& fixture) {
    morwick::gui::MainWindowOptions options = test_window_options(nullptr, &morwick::start_processing_run);
    options.results_directory = morwick::path_from_utf8(to_utf8(fixture.filePath("results")));
    return options;
  }
};

QTEST_MAIN(RunWindowTest)
#include "run_window_test.moc"
