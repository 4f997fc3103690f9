// The main window as a person sees it: its widgets, texts, fonts, colours, sizes and layout.
#include <memory>

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "main_window.hpp"
#include "test_window_options.hpp"

using morwick::gui::MainWindow;
using morwick::gui::testing::test_window_options;

namespace {

// Pixels of exactly this colour in the widget as drawn.
int count_pixels(QWidget& widget, const QColor& colour) {
  // RGB32 has no alpha, so opaque colours compare exactly. Smoothed glyph edges are blends of text
  // and background and are not counted.
  const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += QColor(image.pixel(x, y)) == colour ? 1 : 0;
  }
  return count;
}

// The point is in pixels of the grabbed image, which match widget coordinates at a device pixel
// ratio of 1.
QColor pixel_at(QWidget& widget, QPoint point) {
  return QColor(widget.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(point));
}

}  // namespace

// Widgets are found by object name, so renaming one in the window breaks the tests that look it
// up. Each test, and each data row, starts from a newly shown window and may resize it freely;
// after a resize, tests call settle before they read child geometry.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    window_ = std::make_unique<MainWindow>(test_window_options());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() { window_.reset(); }

  void widget_tree() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Morwick"));
    auto* main_frame = window_->findChild<QFrame*>("main_frame");
    QVERIFY(main_frame != nullptr);
    QCOMPARE(main_frame->parentWidget(), window_->centralWidget());
    // Compares direct children in order, so a widget that is added, moved or created in another
    // sequence fails here. The label and button inside results_row are checked separately on the
    // next line.
    QCOMPARE(child_widget_names(*main_frame), QStringList({"title_label", "xml_label", "xml_entry", "excel_label",
                                                           "excel_entry", "results_row", "button_frame"}));
    QCOMPARE(child_widget_names(widget("results_row")), QStringList({"info_label", "change_results_button"}));
    auto* button_frame = window_->findChild<QFrame*>("button_frame");
    QCOMPARE(child_widget_names(*button_frame), QStringList({"start_button", "help_button"}));
    for (const char* name : {"title_label", "xml_label", "excel_label", "info_label"}) {
      QVERIFY2(window_->findChild<QLabel*>(name) != nullptr, name);
    }
    QVERIFY(window_->findChild<QLineEdit*>("xml_entry") != nullptr);
    QVERIFY(window_->findChild<QLineEdit*>("excel_entry") != nullptr);
    QVERIFY(window_->findChild<QPushButton*>("start_button") != nullptr);
    QVERIFY(window_->findChild<QPushButton*>("help_button") != nullptr);
  }

  void texts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The text is compared character for character, including the invisible U+FE0F that follows
    // the pictograph.
    QTest::newRow("title") << "title_label"
                           << QStringLiteral("\U0001F3D7\uFE0F Парсер кадастровых номеров из XML файлов");
    QTest::newRow("xml label") << "xml_label" << QStringLiteral("\U0001F4C1 Директория с XML файлами:");
    QTest::newRow("excel label") << "excel_label"
                                 << QStringLiteral("\U0001F4CA Excel файл со списком номеров (опционально):");
    QTest::newRow("info") << "info_label"
                          << QStringLiteral(
                                 "\U0001F4BE Результаты будут сохранены в папке 'results' рядом с программой");
    QTest::newRow("start") << "start_button" << QStringLiteral("\U0001F680 Начать обработку");
    QTest::newRow("help") << "help_button" << QStringLiteral("\u2139\uFE0F Справка");
    QTest::newRow("change results") << "change_results_button" << QStringLiteral("Изменить…");
    QTest::newRow("xml entry starts empty") << "xml_entry" << QString();
    QTest::newRow("excel entry starts empty") << "excel_entry" << QString();
  }

  void texts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    // Reading "text" as a property serves labels, entries and buttons without a cast. A widget
    // lacking that property would give an empty string, the same as an empty entry.
    QCOMPARE(widget->property("text").toString(), text);
  }

  void fonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("point_size");
    QTest::addColumn<bool>("bold");
    QTest::newRow("title") << "title_label" << 14 << true;
    QTest::newRow("xml label") << "xml_label" << 12 << false;
    QTest::newRow("xml entry") << "xml_entry" << 12 << false;
    QTest::newRow("excel label") << "excel_label" << 12 << false;
    QTest::newRow("excel entry") << "excel_entry" << 12 << false;
    QTest::newRow("info") << "info_label" << 10 << false;
    QTest::newRow("start") << "start_button" << 12 << true;
    QTest::newRow("help") << "help_button" << 12 << false;
    QTest::newRow("change results") << "change_results_button" << 10 << false;
  }

  void fonts() {
    QFETCH(QString, name);
    QFETCH(int, point_size);
    QFETCH(bool, bold);
    const QFont font = window_->findChild<QWidget*>(name)->font();
    // family() is the family asked for, not the one the system substitutes, so this holds on
    // machines without Arial.
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    // pointSize() is -1 for a font sized in pixels, so the sizes must be set in points.
    QCOMPARE(font.pointSize(), point_size);
    QCOMPARE(font.weight(), bold ? QFont::Bold : QFont::Normal);
  }

  // Checked on the drawn pixels: the background where nothing else is drawn, and the text
  // colour on the fully covered pixels of the glyphs.
  void colours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("background_at");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    const QColor brown("#B85C38");
    const QColor white("white");
    // An invalid QColor() marks rows with no text colour to look for. Point (2, 2) is clear of
    // children in both frames: the title is centred and the buttons sit at the right.
    QTest::newRow("main frame") << "main_frame" << QPoint(2, 2) << brown << QColor();
    QTest::newRow("button frame") << "button_frame" << QPoint(2, 2) << brown << QColor();
    QTest::newRow("results row") << "results_row" << QPoint(0, 0) << brown << QColor();
    QTest::newRow("title") << "title_label" << QPoint(0, 0) << brown << white;
    QTest::newRow("xml label") << "xml_label" << QPoint(0, 0) << brown << white;
    QTest::newRow("excel label") << "excel_label" << QPoint(0, 0) << brown << white;
    QTest::newRow("info") << "info_label" << QPoint(0, 0) << brown << QColor("#FFE4B5");
    // At y 4 the point lies within the 10 px spacing above the button's text, so no glyph covers
    // it.
    QTest::newRow("start") << "start_button" << QPoint(30, 4) << QColor("#2E8B57") << white;
    QTest::newRow("help") << "help_button" << QPoint(30, 4) << QColor("#4682B4") << white;
  }

  void colours() {
    QFETCH(QString, name);
    QFETCH(QPoint, background_at);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QWidget& widget = *window_->findChild<QWidget*>(name);
    QCOMPARE(pixel_at(widget, background_at), background);
    // Ten matching pixels are enough to show that glyphs were drawn in this colour, while leaving
    // room for differences in how fonts are rendered.
    if (text.isValid()) QVERIFY2(count_pixels(widget, text) >= 10, "too few pixels of the text colour");
  }

  void window_background() {
    // The 20 px margin around main_frame shows the window's own background.
    QCOMPARE(pixel_at(*window_->centralWidget(), QPoint(5, 5)), QColor("#B85C38"));
  }

  void size_and_minimum_size() {
    QCOMPARE(window_->size(), QSize(600, 500));
    // At least 500 x 250, raised to what the widgets need.
    QVERIFY(window_->minimumWidth() >= 500);
    QVERIFY(window_->minimumWidth() <= 540);  // only as much as the title needs
    QVERIFY(window_->minimumHeight() >= 250);
    // Below the minimum in both directions, so Qt holds the window at its minimum size.
    window_->resize(300, 100);
    QCOMPARE(window_->size(), window_->minimumSize());
  }

  void every_text_is_readable_at_the_smallest_size() {
    window_->resize(window_->minimumSize());
    settle();
    const QRect interior = window_->centralWidget()->rect();
    // The search goes through all levels, so the contents of results_row and button_frame are
    // checked too.
    for (QWidget* shown : window_->centralWidget()->findChildren<QWidget*>()) {
      const QString name = shown->objectName();
      // geometry() would be relative to the direct parent; mapping to the central widget puts
      // nested widgets into the same coordinates as interior.
      const QRect area(shown->mapTo(window_->centralWidget(), QPoint(0, 0)), shown->size());
      QVERIFY2(interior.contains(area), qPrintable(name));
      // A wrapping label may be narrower than its hint, provided it is tall enough for the lines
      // that its present width produces. Other labels and buttons need their full hint in both
      // directions.
      if (auto* label = qobject_cast<QLabel*>(shown); label != nullptr && label->wordWrap()) {
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(name));
      } else if (qobject_cast<QLabel*>(shown) != nullptr || qobject_cast<QPushButton*>(shown) != nullptr) {
        QVERIFY2(
            shown->width() >= shown->sizeHint().width(),
            qPrintable(QStringLiteral("%1: %2 < %3").arg(name).arg(shown->width()).arg(shown->sizeHint().width())));
        QVERIFY2(shown->height() >= shown->sizeHint().height(), qPrintable(name));
      }
    }
  }

  void main_frame_fills_interior_less_margins_data() {
    QTest::addColumn<QSize>("window_size");
    QTest::newRow("initial") << QSize(600, 500);
    // The window may stay larger than this when its minimum is higher, which is why the expected
    // frame is worked out from the central widget and not from this size.
    QTest::newRow("minimum") << QSize(500, 250);
    QTest::newRow("large") << QSize(900, 700);
  }

  void main_frame_fills_interior_less_margins() {
    QFETCH(QSize, window_size);
    window_->resize(window_size);
    settle();
    // A margin of 20 on each side takes 40 from both dimensions: a central widget of 600 x 500
    // gives a frame of 560 x 460 at (20, 20).
    QCOMPARE(frame().geometry(), QRect(QPoint(20, 20), window_->centralWidget()->size() - QSize(40, 40)));
  }

  void vertical_gaps_data() {
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<int>("gap");
    QTest::newRow("title, xml label") << "title_label"
                                      << "xml_label" << 20;
    QTest::newRow("xml label, xml entry") << "xml_label"
                                          << "xml_entry" << 5;
    QTest::newRow("xml entry, excel label") << "xml_entry"
                                            << "excel_label" << 15;
    QTest::newRow("excel label, excel entry") << "excel_label"
                                              << "excel_entry" << 5;
    QTest::newRow("excel entry, results row") << "excel_entry"
                                              << "results_row" << 15;
    QTest::newRow("results row, buttons") << "results_row"
                                          << "button_frame" << 20;
  }

  void vertical_gaps() {
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(int, gap);
    // Every pair consists of siblings in main_frame, so the two rectangles share one origin and
    // can be subtracted.
    const QRect above = window_->findChild<QWidget*>(upper)->geometry();
    const QRect below = window_->findChild<QWidget*>(lower)->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A widget at top 0 with
    // height 30 has bottom 29; if the next starts at 50, the gap is 50 - 30 = 20.
    QCOMPARE(below.top() - (above.bottom() + 1), gap);
  }

  void title_on_top_centred_labels_west_entries_full_width() {
    const QRect title = widget("title_label").geometry();
    QCOMPARE(title.top(), 0);
    // Centres are whole numbers, so an odd difference in width can put them one pixel apart.
    QVERIFY(qAbs(title.center().x() - frame().rect().center().x()) <= 1);
    for (const char* name : {"xml_label", "excel_label", "info_label"}) {
      // Positions are relative to the direct parent, so info_label is measured from the left edge
      // of results_row.
      QCOMPARE(widget(name).x(), 0);
      // A label as wide as the frame would have been stretched instead of keeping to the left.
      QVERIFY2(widget(name).width() < frame().width(), name);
    }
    for (const char* name : {"xml_entry", "excel_entry", "button_frame"}) {
      QCOMPARE(widget(name).geometry().left(), 0);
      QCOMPARE(widget(name).width(), frame().width());
    }
  }

  void buttons_set_from_the_right_with_a_gap_of_10() {
    const QRect start = widget("start_button").geometry();
    const QRect help = widget("help_button").geometry();
    // right() is x + width - 1, so the last column of the button must be the last column of the
    // row.
    QCOMPARE(start.right(), widget("button_frame").width() - 1);
    QCOMPARE(start.left() - (help.right() + 1), 10);
    // The row is exactly as high as its taller button, with no padding of its own above or below.
    QCOMPARE(widget("button_frame").height(), qMax(start.height(), help.height()));
  }

  void button_inner_spacing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::newRow("start") << "start_button" << 20 << 10;
    QTest::newRow("help") << "help_button" << 15 << 10;
  }

  void button_inner_spacing() {
    QFETCH(QString, name);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    // The cast is unchecked, so the rows may name push buttons only.
    auto& button = static_cast<QPushButton&>(widget(name));
    const QFontMetrics metrics(button.font());
    const QSize text(metrics.horizontalAdvance(button.text()), metrics.height());
    // With spacing 20 and text 100 px wide, the width must be at least 140 and, by the upper bound
    // below, less than 156. Spacing applied once would give 120 and fail here.
    QVERIFY(button.width() >= text.width() + 2 * horizontal);
    QVERIFY(button.height() >= text.height() + 2 * vertical);
    // The spacing is on each side of the text, not added only once.
    QVERIFY(button.width() < text.width() + 2 * horizontal + 16);
    QVERIFY(button.height() < text.height() + 2 * vertical + 10);
  }

  void wider_window_widens_entries_and_button_row() {
    // Taken at the initial width of 600, so the resize to 800 must show up as exactly 200 px.
    const int entry_width = widget("xml_entry").width();
    const int start_left = widget("start_button").x();
    window_->resize(800, 500);
    settle();
    QCOMPARE(widget("xml_entry").width(), entry_width + 200);
    QCOMPARE(widget("excel_entry").width(), entry_width + 200);
    // x is relative to button_frame; the button moves by the full 200 because it keeps to the
    // right edge of a row that grows with the window.
    QCOMPARE(widget("start_button").x(), start_left + 200);
  }

  void extra_height_stays_empty_below_the_button_row() {
    QMap<QString, QRect> before;
    const QStringList names = child_widget_names(frame());
    for (const QString& name : names) before[name] = widget(name).geometry();
    // The width stays at 600, so any change in geometry can come only from the added height.
    window_->resize(600, 800);
    settle();
    for (const QString& name : names) QCOMPARE(widget(name).geometry(), before[name]);
    // The frame gains 300 px, so more than 300 left below the buttons means that some space was
    // already free at the initial height.
    QVERIFY(frame().height() - (widget("button_frame").geometry().bottom() + 1) > 300);
  }

  void entries_ask_for_70_characters_yet_shrink_with_the_window() {
    for (const char* name : {"xml_entry", "excel_entry"}) {
      QWidget& entry = widget(name);
      // The hint is the width the entry asks for, not the one it has; it is measured in average
      // characters of the entry's own font.
      QVERIFY2(entry.sizeHint().width() >= 70 * QFontMetrics(entry.font()).averageCharWidth(), name);
    }
    window_->resize(500, 250);
    settle();
    // The 40 is the margin of 20 on either side. The window's real width is used because its
    // minimum may exceed 500: at 540 wide, the entry would be 500.
    QCOMPARE(widget("xml_entry").width(), window_->width() - 40);
    QCOMPARE(widget("excel_entry").width(), window_->width() - 40);
    // Shows that the entry really went below its hint, which an entry with a fixed minimum of 70
    // characters would not do.
    QVERIFY(widget("xml_entry").width() < 70 * QFontMetrics(widget("xml_entry").font()).averageCharWidth());
  }

 private:
  static QStringList child_widget_names(const QWidget& parent) {
    QStringList names;
    // children() keeps the order in which children were added and also holds layouts and other
    // non-widgets, which are skipped.
    for (QObject* child : parent.children()) {
      if (child->isWidgetType()) names << child->objectName();
    }
    return names;
  }

  // The name must belong to an existing widget, since the result is dereferenced at once.
  QWidget& widget(const QString& name) const { return *window_->findChild<QWidget*>(name); }
  QWidget& frame() const { return widget("main_frame"); }
  // Runs the event loop for 20 ms so that pending layout work is done; geometry read sooner could
  // still belong to the old size.
  static void settle() { QTest::qWait(20); }

  std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
