// The entry fields' choosers and drops, answered by a stand-in chooser.
#include <memory>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "main_window.hpp"
#include "test_window_options.hpp"

using morwick::gui::MainWindow;
using morwick::gui::testing::StandInChooser;
using morwick::gui::testing::test_window_options;

// QTest runs init and cleanup around each data row, so every row has a new window and a chooser
// with zeroed counts. Answers are queued on the chooser before the press that asks for them, and
// the call counters are read afterwards.
class EntryBindingTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    chooser_ = std::make_shared<StandInChooser>();
    window_ = std::make_unique<MainWindow>(test_window_options(chooser_));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // The window goes first, so the chooser is still there while the window is torn down.
  void cleanup() {
    window_.reset();
    chooser_.reset();
  }

  // An empty answer stands for a cancelled chooser. The spaces around "/typed by hand" show that
  // cancelling does not trim the text either.
  void left_press_opens_the_chooser_data() {
    QTest::addColumn<bool>("xml_field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::newRow("folder chosen into an empty field") << true << ""
                                                       << "/data/кадастр";
    QTest::newRow("folder choice replaces the whole text") << true << "/old/path"
                                                           << "/new";
    QTest::newRow("cancelled folder keeps the typed path") << true << "  /typed by hand "
                                                           << "";
    QTest::newRow("file chosen into an empty field") << false << ""
                                                     << "/data/список.xlsx";
    QTest::newRow("file choice replaces the whole text") << false << "/a/long/former/list.xls"
                                                         << "/b.xlsx";
    QTest::newRow("cancelled file keeps the typed path") << false << "/typed.xlsx"
                                                         << "";
  }

  void left_press_opens_the_chooser() {
    QFETCH(bool, xml_field);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    // Only the chooser that belongs to the field gets an answer; the counters below show whether
    // the other one was asked.
    QLineEdit& entry = xml_field ? window_->xml_entry() : window_->excel_entry();
    (xml_field ? chooser_->directory_answers : chooser_->file_answers) << answer;
    entry.setText(typed);
    // qMin keeps the position inside the text: 0 for an empty field, 3 for "/old/path". The cast
    // gives both arguments the same type, which qMin requires.
    entry.setCursorPosition(qMin(3, int(typed.size())));  // a choice is not inserted at the cursor

    QTest::mouseClick(&entry, Qt::LeftButton, Qt::NoModifier, QPoint(10, entry.height() / 2));

    // Checking both counters catches the wrong chooser as well as one opened twice by a single
    // press.
    QCOMPARE(chooser_->directory_calls, xml_field ? 1 : 0);
    QCOMPARE(chooser_->file_calls, xml_field ? 0 : 1);
    // A choice arrives in the platform's form; a cancelled chooser leaves the text as typed.
    QCOMPARE(entry.text(), answer.isEmpty() ? typed : QDir::toNativeSeparators(answer));
  }

  void other_buttons_do_not_open_a_chooser() {
    QTest::mouseClick(&window_->xml_entry(), Qt::RightButton, Qt::NoModifier, QPoint(10, 5));
    QTest::mouseClick(&window_->excel_entry(), Qt::MiddleButton, Qt::NoModifier, QPoint(10, 5));
    QCOMPARE(chooser_->directory_calls + chooser_->file_calls, 0);
  }

  void press_on_a_filled_field_opens_the_chooser_again() {
    // Answers are taken in the order queued, one for each press, so a filled field must ask again
    // to reach "/second".
    chooser_->directory_answers << "/first"
                                << "/second";
    QLineEdit& entry = window_->xml_entry();
    QTest::mouseClick(&entry, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    QCOMPARE(entry.text(), QDir::toNativeSeparators("/first"));
    QTest::mouseClick(&entry, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    QCOMPARE(chooser_->directory_calls, 2);
    QCOMPARE(entry.text(), QDir::toNativeSeparators("/second"));
  }

  void field_stays_editable_and_gets_the_press_after_the_chooser() {
    window_->activateWindow();
    // A widget has focus only in the active window, so the focus checks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    chooser_->file_answers << "/chosen.xlsx";
    QLineEdit& entry = window_->excel_entry();
    QVERIFY(!entry.hasFocus());
    QTest::mouseClick(&entry, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    QVERIFY(entry.hasFocus());
    // Moves the cursor to the end without selecting, since the press may have left it inside the
    // text; the typed ".bak" is then appended.
    entry.end(false);
    QTest::keyClicks(&entry, ".bak");
    QCOMPARE(entry.text(), QDir::toNativeSeparators("/chosen.xlsx") + ".bak");
    QVERIFY(!entry.isReadOnly());
  }

  // Each field takes only its own kind of path, and that path must exist: "gone.xlsx" is never
  // created in the fixture.
  void drops_data() {
    QTest::addColumn<bool>("xml_field");
    QTest::addColumn<QString>("dropped");  // relative to the fixture folder; "" drops plain text
    QTest::addColumn<bool>("fills");
    QTest::newRow("folder onto the XML field") << true << "folder" << true;
    QTest::newRow("file onto the XML field") << true << "list.xlsx" << false;
    QTest::newRow("file onto the spreadsheet field") << false << "list.xlsx" << true;
    QTest::newRow("folder onto the spreadsheet field") << false << "folder" << false;
    QTest::newRow("missing file onto the spreadsheet field") << false << "gone.xlsx" << false;
  }

  void drops() {
    QFETCH(bool, xml_field);
    QFETCH(QString, dropped);
    QFETCH(bool, fills);
    QTemporaryDir fixture;
    QVERIFY(QDir(fixture.path()).mkdir("folder"));
    QFile list(fixture.filePath("list.xlsx"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.close();
    QLineEdit& entry = xml_field ? window_->xml_entry() : window_->excel_entry();
    // Known text beforehand, so that a refused drop can be seen to leave the field alone.
    entry.setText("before");

    QMimeData mime;
    // The folder's URL ends in a slash but the expected text does not, so this row also checks
    // that ".../folder/" arrives as ".../folder".
    mime.setUrls({QUrl::fromLocalFile(fixture.filePath(dropped) + (dropped == "folder" ? "/" : ""))});
    const bool accepted = send_drop(entry, mime);

    QCOMPARE(accepted, fills);
    QCOMPARE(entry.text(), fills ? QDir::toNativeSeparators(fixture.filePath(dropped)) : QString("before"));
    // A drop fills the field by itself and must not be taken for a press.
    QCOMPARE(chooser_->directory_calls + chooser_->file_calls, 0);
  }

 private:
  // Drags mime over entry and drops it; true when the entry took the drop as a path.
  static bool send_drop(QLineEdit& entry, QMimeData& mime) {
    const QPointF centre = QRectF(entry.rect()).center();
    // sendEvent delivers at once and leaves ownership with the caller, so the events can live on
    // the stack and their accepted state can be read straight after.
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&entry, &enter);
    // Qt sends no drop to a widget that refused the drag on entry, so a refusal here ends the
    // attempt.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&entry, &drop);
    return drop.isAccepted();
  }

  std::shared_ptr<StandInChooser> chooser_;
  std::unique_ptr<MainWindow> window_;
};

// Supplies the QApplication that widgets need, and runs the slots above.
QTEST_MAIN(EntryBindingTest)
#include "entry_binding_test.moc"
