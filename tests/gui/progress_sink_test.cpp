// The run's window operations, each requested from a worker thread as a run does, and the
// help message.
#include <atomic>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "main_window.hpp"
#include "message_box_answerer.hpp"
#include "test_window_options.hpp"
#include "worker_thread.hpp"

using morwick::ProgressWindowId;
using morwick::RunSummary;
using morwick::SeekerStatistics;
using morwick::gui::MainWindow;
using morwick::gui::ProgressWindow;
using morwick::gui::QtProgressSink;
using morwick::gui::testing::MessageBoxAnswerer;
using morwick::gui::testing::run_on_worker_thread;
using morwick::gui::testing::test_window_options;

namespace {

// Checks what a run asks of the window: opening, updating and closing the progress window, showing
// the three kinds of message, and stopping on cancel; the help message is checked too. Each test
// case gets a fresh main window and calls its QtProgressSink, mostly through run_on_worker_thread.
// A progress window is known by the id its opening returns, and must be closed before the case
// ends, as cleanup accepts no active modal widget. Where a message box is due, a
// MessageBoxAnswerer has to exist before the call that shows it; it dismisses the box and keeps a
// record of it.
enum class Message { warning, error, results };

}  // namespace

// Qt Test runs the private slots as test cases, with init before and cleanup after each one, and
// once per row where there are rows. A slot whose name ends in _data supplies the rows for the
// slot without that ending. Helpers therefore belong in the plain private section, or they would
// run as tests.
class ProgressSinkTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    window_ = std::make_unique<MainWindow>(test_window_options());
    // Away from the screen's origin, a window placed relative to this one cannot be confused with
    // one placed at fixed screen coordinates.
    window_->move(120, 80);
    window_->show();
    // Cases use the native window handle and screen positions, which need the window to be really
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() {
    // Checked before the main window goes, because destroying it would also destroy its child
    // windows and hide one that a case left open.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    window_.reset();
  }

  void progress_window_opens_over_the_main_window() {
    const ProgressWindowId id = open_from_worker();
    ProgressWindow* progress = sink().progress_window(id);
    // QVERIFY leaves the test function on failure, so the lines below never use a null pointer.
    QVERIFY(progress != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(progress));

    QCOMPARE(progress->windowTitle(), QStringLiteral("Обработка файлов"));
    QCOMPARE(progress->size(), QSize(400, 150));
    // Minimum and maximum both equal the size, which means the person cannot resize the window.
    QCOMPARE(progress->minimumSize(), QSize(400, 150));
    QCOMPARE(progress->maximumSize(), QSize(400, 150));
    // It has a parent and is still a top-level window of its own; the transient parent checked
    // below is what ties the two together for the window system.
    QVERIFY(progress->isWindow());
    QCOMPARE(progress->parentWidget(), window_.get());
    QCOMPARE(progress->windowHandle()->transientParent(), window_->windowHandle());
    QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
    // The offset is taken from the main window's client area, not its frame. With no frame, a main
    // window at 120,80 puts the progress window at 170,130.
    QCOMPARE(progress->pos(), window_->mapToGlobal(QPoint(0, 0)) + QPoint(50, 50));

    QLabel* label = progress->label();
    QCOMPARE(label->objectName(), QStringLiteral("progress_label"));
    QCOMPARE(label->text(), QStringLiteral("Инициализация..."));
    QCOMPARE(label->font().family(), QStringLiteral("Arial"));
    QCOMPARE(label->font().pointSize(), 12);
    QCOMPARE(label->font().weight(), QFont::Normal);
    QCOMPARE(label->y(), 20);
    // One pixel of slack is needed because QRect::center rounds down. In a window 400 wide the
    // centre is 199, while a label 101 wide at x 150 has its centre at 200.
    QVERIFY(qAbs(label->geometry().center().x() - progress->rect().center().x()) <= 1);

    QProgressBar* bar = progress->bar();
    QCOMPARE(bar->objectName(), QStringLiteral("progress_bar"));
    QCOMPARE(bar->orientation(), Qt::Horizontal);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->width(), 300);
    // QRect::bottom is the last row inside the rectangle, so the 1 moves to the first row below
    // it. A label at y 20 that is 18 high has its bottom at 37, and the bar is expected at 37 + 1
    // + 20 + 10 = 68.
    QCOMPARE(bar->y(), label->geometry().bottom() + 1 + 20 + 10);
    QVERIFY(qAbs(bar->geometry().center().x() - progress->rect().center().x()) <= 1);

    close_from_worker(id);
  }

  void progress_window_holds_all_input_while_it_exists() {
    MessageBoxAnswerer answerer;
    // A click as the window system delivers it, so that it meets the modality rules.
    QPushButton& help = window_->help_button();
    // The clicks go to the main window's native handle, so the point has to be in that window's
    // coordinates rather than the button's.
    const QPoint on_help = help.mapTo(window_.get(), help.rect().center());
    const ProgressWindowId id = open_from_worker();
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, on_help);
    // Gives the event loop time to open a help box, if the click got through. Without the wait, an
    // empty list could just mean that nothing had been handled yet.
    QTest::qWait(100);
    QVERIFY(answerer.answered().isEmpty());

    close_from_worker(id);
    // The same click at the same point now opens the help, which shows that the first one was held
    // back by the progress window and did not simply miss the button.
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, on_help);
    QTRY_COMPARE(answerer.answered().size(), 1);
  }

  void updates_show_the_stage_text_then_the_value() {
    const ProgressWindowId id = open_from_worker();
    QList<QPair<QString, int>> observed;
    // The observer refers to a local list, so the last update has to come before this case
    // returns.
    sink().set_stage_observer([&](ProgressWindow& window) {
      observed.append({window.label()->text(), window.bar()->value()});
    });
    QVERIFY(run_on_worker_thread([&] {
      sink().update_progress(id, "Поиск XML файлов...", 10);
      sink().update_progress(id, "Создание отчета...", 95);
    }));
    const QList<QPair<QString, int>> expected = {{QStringLiteral("Поиск XML файлов..."), 10},
                                                 {QStringLiteral("Создание отчета..."), 95}};
    // Text and value are compared as pairs: an observer called between the two changes would
    // record the first text with the bar still at 0 instead of 10.
    QCOMPARE(observed, expected);
    ProgressWindow* progress = sink().progress_window(id);
    QCOMPARE(progress->label()->text(), QStringLiteral("Создание отчета..."));
    QCOMPARE(progress->bar()->value(), 95);
    close_from_worker(id);
  }

  void closing_removes_the_window_and_a_second_close_does_nothing() {
    const ProgressWindowId id = open_from_worker();
    // QPointer turns null when the widget is destroyed, which lets the case watch the deletion
    // without touching a dead object.
    QPointer<ProgressWindow> progress = sink().progress_window(id);
    close_from_worker(id);
    QVERIFY(sink().progress_window(id) == nullptr);
    // The sink forgets the id at once, but the widget itself may be deleted later from the event
    // loop, so its end is waited for.
    QTRY_VERIFY(progress.isNull());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    close_from_worker(id);
  }

  void window_closed_by_the_person_ignores_later_updates_and_close() {
    const ProgressWindowId id = open_from_worker();
    QPointer<ProgressWindow> progress = sink().progress_window(id);
    int observed = 0;
    sink().set_stage_observer([&](ProgressWindow&) { ++observed; });

    // close() returns true when the window accepts the close, the same path as its title bar
    // button.
    QVERIFY(progress->close());
    QVERIFY(sink().progress_window(id) == nullptr);
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // the main window takes input again
    // Once right after the close, while its deletion is still queued, and once after it.
    QVERIFY(run_on_worker_thread([&] { sink().update_progress(id, "Подготовка результатов...", 85); }));
    // Lets the queued deletion finish, so that the calls below meet an id whose window no longer
    // exists at all.
    QTRY_VERIFY(progress.isNull());
    QVERIFY(run_on_worker_thread([&] {
      sink().update_progress(id, "Создание отчета...", 95);
      sink().close_progress_window(id);
      sink().close_progress_window(id);
    }));
    // The earlier checks show only that the late calls return; the count shows that no stage
    // reached a window.
    QCOMPARE(observed, 0);
  }

  // No progress window is opened in this case, so neither id is known to the sink. The calls pass
  // by returning normally.
  void unknown_windows_are_ignored() {
    QVERIFY(run_on_worker_thread([&] {
      sink().update_progress(0, "Поиск XML файлов...", 10);
      sink().close_progress_window(12345);
    }));
  }

  void each_run_gets_a_window_of_its_own() {
    const ProgressWindowId first = open_from_worker();
    close_from_worker(first);
    const ProgressWindowId second = open_from_worker();
    // With a reused id, a late update or close meant for the first run would act on the second
    // run's window.
    QVERIFY(second != first);
    QVERIFY(sink().progress_window(second) != nullptr);
    QVERIFY(sink().progress_window(first) == nullptr);
    close_from_worker(second);
  }

  void messages_return_once_dismissed_data() {
    // The enum values travel as int, because a column's type has to be known to Qt's meta-type
    // system and the local Message is not registered there.
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("warning") << int(Message::warning) << int(QMessageBox::Warning) << "Предупреждение"
                             << "Кадастровые номера не найдены в XML файлах";
    // Failure texts may hold what looks like markup; it is shown as it is.
    QTest::newRow("error") << int(Message::error) << int(QMessageBox::Critical) << "Ошибка"
                           << "Произошла ошибка при обработке: <b>нет доступа</b> & \"C:\\x\"";
    // This title and text are only what is expected: show_results gets just a RunSummary and
    // builds both itself. Of the numbers given there, 7, 5, 4, 3 and 2 appear in the text, and 9
    // has no line.
    QTest::newRow("results") << int(Message::results) << int(QMessageBox::Information) << "Результаты обработки"
                             << QStringLiteral(
                                    "\u2705 Обработка завершена успешно!\n\n"
                                    "\U0001F4CA Результаты:\n"
                                    "\u2022 XML файлов обработано: 7\n"
                                    "\u2022 Файлов с номерами: 5\n"
                                    "\u2022 Уникальных кадастровых номеров: 4\n"
                                    "\u2022 Всего файлов скопировано: 3\n"
                                    "\U0001F4CB Файлов из Excel списка: 2\n\n"
                                    "\U0001F4C1 Результаты сохранены в папке 'results':\n"
                                    "\u2022 all_xml_files/ - все найденные файлы\n"
                                    "\u2022 matching_cadastral_files/ - файлы из Excel\n"
                                    "\U0001F4CB Создан подробный отчет: processing_report.txt\n"
                                    "\U0001F4CA Excel файл обновлен с дополнительной информацией:\n"
                                    "\u2022 Файлы с найденными номерами\n"
                                    "\u2022 Смежные кадастровые номера из тех же файлов\n"
                                    "\u2022 Кадастровые блоки");
  }

  void messages_return_once_dismissed() {
    QFETCH(int, message);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // Atomic because the worker thread sets it while the callback below reads it as the box is
    // being answered.
    std::atomic<bool> returned = false;
    // Starts as true so that a callback that never runs fails the check instead of passing it.
    bool returned_while_open = true;
    MessageBoxAnswerer answerer([&](QMessageBox&) { returned_while_open = returned.load(); });

    QVERIFY(run_on_worker_thread([&] {
      const std::string title_text = title.toStdString();
      const std::string message_text = text.toStdString();
      switch (Message(message)) {
        case Message::warning:
          sink().show_warning(title_text, message_text);
          break;
        case Message::error:
          sink().show_error(title_text, message_text);
          break;
        case Message::results:
          sink().show_results(RunSummary{SeekerStatistics{7, 5, 9, 4}, 4, 3, true, 2});
          break;
      }
      // Reached only once the show call has returned; if the sink did not wait for the person,
      // this could be set with the box still open.
      returned = true;
    }));

    QVERIFY(!returned_while_open);
    QCOMPARE(answerer.answered().size(), 1);
    const auto& shown = answerer.answered().front();
    QCOMPARE(int(shown.icon), icon);
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.owner.data(), window_.get());
    QVERIFY(shown.modal);
  }

  void results_message_opens_the_results_folder_data() {
    QTest::addColumn<bool>("press_open");
    QTest::addColumn<bool>("opens");
    QTest::newRow("open pressed") << true << true;
    QTest::newRow("open pressed, nothing opens it") << true << false;
    // The second value plays no part in this row: with OK pressed, the folder opener is not
    // called.
    QTest::newRow("OK pressed") << false << true;
  }

  void results_message_opens_the_results_folder() {
    QFETCH(bool, press_open);
    QFETCH(bool, opens);
    QStringList opened;
    morwick::gui::MainWindowOptions options = test_window_options();
    // The path is recorded before the answer is given, so a refused opening is listed in opened
    // too.
    options.open_folder = [&](const QString& folder) {
      opened << folder;
      return opens;
    };
    // The opener has to be in the options when the window is built, so this case uses a window of
    // its own, and that window's sink instead of sink(). The locals the opener refers to are
    // declared earlier and so outlive the window.
    MainWindow window(std::move(options));
    QStringList buttons;
    MessageBoxAnswerer answerer([&](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons()) {
        buttons << button->text();
        // Pressing the button ends the box from here; in the OK row the callback only reads the
        // buttons and leaves the dismissal to the answerer.
        if (press_open && button->text() == QStringLiteral("📂 Открыть папку результатов")) button->click();
      }
    });
    RunSummary summary{SeekerStatistics{7, 5, 9, 4}, 4, 3};
    summary.results_directory = "/данные/результаты";

    QVERIFY(run_on_worker_thread([&] { window.progress_sink().show_results(summary); }));

    // A folder nothing could open is told, with its path for the person to open it.
    QCOMPARE(answerer.answered().size(), press_open && !opens ? 2 : 1);
    // Only the row with the button pressed and nothing to open the folder gets here; its second
    // box is the warning.
    if (answerer.answered().size() == 2) {
      QCOMPARE(answerer.answered().back().icon, QMessageBox::Warning);
      QVERIFY(answerer.answered().back().text.endsWith(QStringLiteral("вручную:\n/данные/результаты")));
    }
    QVERIFY(answerer.answered().front().text.endsWith(QStringLiteral("\n📂 Папка результатов: /данные/результаты")));
    QVERIFY2(buttons.contains(QStringLiteral("📂 Открыть папку результатов")), qPrintable(buttons.join(", ")));
    // Exactly one call with the unchanged path when the button is pressed, whether or not the
    // opening succeeds, and none otherwise.
    QCOMPARE(opened, press_open ? QStringList{QStringLiteral("/данные/результаты")} : QStringList());
  }

  // Each message fits the screen it opens on (a laptop's 768 pixels, and Qt's offscreen 600),
  // however long its text: many lines scroll, a long path without a blank wraps.
  void every_message_fits_the_screen_data() {
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("text");
    QStringList lines;
    for (int i = 1; i <= 60; ++i) lines << QStringLiteral("• /данные/выписки/Response-%1.zip: архив обрезан").arg(i);
    // The file name holds 200 letters in a row with no blank or slash, so wrapping at word ends
    // alone would not keep the box narrow.
    const QString long_path = QStringLiteral("/данные/") + QString(40, 'x') + QStringLiteral("/Выписки_ЕГРН_") +
                              QString(200, QChar(u'я')) + QStringLiteral(".xml");
    QTest::newRow("a warning of 60 lines") << int(Message::warning) << lines.join('\n');
    QTest::newRow("an error naming a long path") << int(Message::error) << QStringLiteral("Нет доступа: ") + long_path;
    // Here the text is not the message but the results directory, which the results message
    // includes.
    QTest::newRow("the results in a long path") << int(Message::results) << long_path;
  }

  void every_message_fits_the_screen() {
    QFETCH(int, message);
    QFETCH(QString, text);
    // Both rectangles are filled in while the box is open, since its geometry cannot be asked for
    // after it is dismissed.
    QRect frame;
    QRect screen;
    MessageBoxAnswerer answerer([&](QMessageBox& box) {
      frame = box.frameGeometry();
      // The available geometry leaves out space kept for panels, and the frame above includes the
      // title bar, so the whole box has to fit in what is really free.
      screen = box.screen()->availableGeometry();
    });
    QVERIFY(run_on_worker_thread([&] {
      switch (Message(message)) {
        case Message::warning:
          sink().show_warning("Предупреждение", text.toStdString());
          break;
        case Message::error:
          sink().show_error("Ошибка", text.toStdString());
          break;
        case Message::results: {
          RunSummary summary{SeekerStatistics{7, 5, 9, 4}, 4, 3, true, 2};
          summary.results_directory = text.toStdString();
          sink().show_results(summary);
          break;
        }
      }
    }));
    QCOMPARE(answerer.answered().size(), 1);
    // Contains compares position as well as size: a box that is small enough but hangs over an
    // edge fails too.
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                                                    .arg(frame.width())
                                                    .arg(frame.height())
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(screen.width())
                                                    .arg(screen.height())));
  }

  void cancel_button_asks_the_run_to_stop() {
    int cancels = 0;
    // The action is set on the sink, before any progress window exists, and still has to reach the
    // button of the window opened next.
    sink().set_cancel_action([&] { ++cancels; });
    const ProgressWindowId id = open_from_worker();
    ProgressWindow* progress = sink().progress_window(id);
    QVERIFY(progress != nullptr);
    QPushButton* cancel = progress->cancel_button();
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    QVERIFY(cancel->isVisible());
    // isVisible is true even for a button cut off by its parent, so its rectangle is checked
    // against the window's fixed 400 by 150 area as well.
    QVERIFY(progress->rect().contains(cancel->geometry()));
    QVERIFY(cancel->geometry().top() > progress->bar()->geometry().bottom());

    QTest::mouseClick(cancel, Qt::LeftButton);

    QCOMPARE(cancels, 1);
    // Once disabled, the button cannot send a second request while the run is still coming to a
    // stop.
    QVERIFY(!cancel->isEnabled());
    QVERIFY(sink().progress_window(id) != nullptr);  // the run closes it when it has stopped
    close_from_worker(id);
  }

  void operations_on_the_gui_thread_run_at_once() {
    MessageBoxAnswerer answerer;
    // Called directly, with no worker thread. A sink that queued the work for the GUI thread and
    // then waited would block here for ever, as this is the thread it would be waiting for.
    const ProgressWindowId id = sink().show_progress_window();
    QVERIFY(sink().progress_window(id) != nullptr);
    sink().update_progress(id, "Анализ найденных файлов...", 30);
    // No event loop runs between the update and this check, so the value must be in place when
    // update_progress returns.
    QCOMPARE(sink().progress_window(id)->bar()->value(), 30);
    sink().close_progress_window(id);
    sink().show_warning("Предупреждение", "XML файлы не найдены в указанной директории");
    // Compared without waiting, because show_warning returns only after its box has been
    // dismissed.
    QCOMPARE(answerer.answered().size(), 1);
  }

  void help_message() {
    // The help is taller than a laptop's screen: it scrolls, and the whole box with its OK
    // button stays on the screen it opens on.
    QRect box_frame;
    QRect screen;
    MessageBoxAnswerer answerer([&](QMessageBox& box) {
      box_frame = box.frameGeometry();
      screen = box.screen()->availableGeometry();
    });
    QTest::mouseClick(&window_->help_button(), Qt::LeftButton);
    // The click may lead to the box only later, from the event loop, so the answer is waited for.
    QTRY_COMPARE(answerer.answered().size(), 1);
    const auto& shown = answerer.answered().front();
    QCOMPARE(shown.icon, QMessageBox::Information);
    QCOMPARE(shown.title, QStringLiteral("Справка"));
    QCOMPARE(shown.owner.data(), window_.get());
    QVERIFY(shown.modal);
    const QStringList lines = {
        "",
        QStringLiteral("\U0001F50D Инструкция по использованию:"),
        "",
        QStringLiteral("1. Выберите директорию с XML файлами"),
        QStringLiteral("2. (Опционально) Выберите Excel файл со списком кадастровых номеров"),
        QStringLiteral("3. Нажмите \"Начать обработку\""),
        "",
        QStringLiteral("\U0001F4CB Программа выполнит:"),
        QStringLiteral("\u2022 Поиск всех XML файлов в указанной директории"),
        QStringLiteral("\u2022 Извлечение кадастровых номеров из файлов"),
        QStringLiteral("\u2022 Организацию файлов по номерам"),
        QStringLiteral("\u2022 Обновление Excel файла (если указан) с дополнительными колонками:"),
        QStringLiteral("  - Найденные файлы (где обнаружен номер)"),
        QStringLiteral("  - Смежные кадастровые номера (из тех же файлов)"),
        QStringLiteral("  - Кадастровый блок (первые 3 части номера)"),
        QStringLiteral("\u2022 Создание подробного отчета"),
        "",
        QStringLiteral("\U0001F4C1 Результаты сохраняются в папке 'results' рядом с программой:"),
        QStringLiteral("\u2022 all_xml_files/ - ВСЕ найденные XML файлы с кадастровыми номерами"),
        QStringLiteral("\u2022 matching_cadastral_files/ - файлы с номерами из Excel списка"),
        QStringLiteral("\u2022 updated_cadastral_list.xlsx - обновленный Excel (если указан)"),
        QStringLiteral("\u2022 processing_report.txt - подробный отчет"),
        "",
        QStringLiteral("\u26A1 Поддерживаемые форматы номеров: XX:XX:XXXXXXX:XXX"),
        "    ",
    };
    // The specified lines, with the added ones before the line of number formats.
    const QStringList shown_lines = shown.text.split('\n');
    // Indexes 0 to 22 run up to the blank line before the number formats; the remaining two
    // expected lines, 23 and 24, must be the last two shown.
    QCOMPARE(shown_lines.mid(0, 23), lines.mid(0, 23));
    QCOMPARE(shown_lines.mid(shown_lines.size() - 2), lines.mid(23));
    // Everything between those two parts: of 40 shown lines, mid(23, 15) takes 23 to 37 and leaves
    // 38 and 39. Joining with blanks lets a phrase broken over two lines still be found.
    const QString added = shown_lines.mid(23, shown_lines.size() - 25).join(' ');
    for (const char* topic : {"ZIP архивы", "подпись документа", "«Изменить…»", "запоминается", "жесткие ссылки",
                              "правка одной копии меняет и остальные", "ZIP архив результатов содержит полные копии",
                              "Отчет processing_report.txt лежит в папке результатов", "«Отмена»",
                              "сохраняют свои имена", "чужой подписью", "файлы прежних обработок не удаляются",
                              "неизмененные копии, реестр, отчет и обновленный список не переписываются",
                              "documents_register.xlsx", "новейшего"}) {
      // The topic doubles as the failure message, so a failing run names the phrase that is
      // absent.
      QVERIFY2(added.contains(QString::fromUtf8(topic)), topic);
    }
    QVERIFY(shown.text.startsWith('\n'));
    QVERIFY(shown.text.endsWith("\n    "));
    QVERIFY2(box_frame.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 px on %2 px").arg(box_frame.height()).arg(screen.height())));
  }

 private:
  // Goes through window_ each time, because init builds a new window, and with it a new sink, for
  // every case.
  QtProgressSink& sink() { return window_->progress_sink(); }

  ProgressWindowId open_from_worker() {
    ProgressWindowId id = 0;
    // QVERIFY contains a bare return, which a function returning an id cannot have, hence the
    // inner lambda. A failure ends only the lambda: it is recorded, and the caller gets 0. The
    // worker's call must be finished when run_on_worker_thread returns, as id is read straight
    // after.
    [&] { QVERIFY(run_on_worker_thread([&] { id = sink().show_progress_window(); })); }();
    return id;
  }

  void close_from_worker(ProgressWindowId id) {
    // A failure here leaves only this helper; the calling case is marked as failed but carries on.
    QVERIFY(run_on_worker_thread([&] { sink().close_progress_window(id); }));
  }

  std::unique_ptr<MainWindow> window_;
};

// Supplies a main function that creates a QApplication, which widgets need before they can be
// built.
QTEST_MAIN(ProgressSinkTest)
#include "progress_sink_test.moc"
