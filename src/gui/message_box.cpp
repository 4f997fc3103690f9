#include "message_box.hpp"

#include <algorithm>

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace morwick::gui {
namespace {

// The share of the screen a box may take, and what a box takes beside its text (the
// title bar, the margins and the buttons; across, the icon, the margins and a scroll bar).
constexpr int kMostScreenPercent = 85;
constexpr int kAroundText = 120;
// The width a long text is wrapped to, at most.
constexpr int kLongTextWidth = 560;

// A message box that fits the screen it opens on: a text too tall for it (the help on a
// laptop's 768 pixels) is shown in a scrolling area, so that the buttons stay on the screen.
class ScreenFittingBox final : public QMessageBox {
 public:
  ScreenFittingBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons, QWidget* owner)
      : QMessageBox(icon, title, text, buttons, owner) {
    // Paths and failure texts may hold "<" or "&": never read them as markup.
    setTextFormat(Qt::PlainText);
    // A path in a message can be selected and copied (to open a folder by hand).
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    _scroll_long_text();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    // The box sizes itself here, turning its text's wrapping off and on as it measures it.
    QMessageBox::showEvent(event);
    if (label_ != nullptr) label_->setWordWrap(true);
  }

 private:
  void _scroll_long_text() {
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (screen == nullptr || label == nullptr || grid == nullptr || grid->indexOf(label) < 0) return;
    const QRect available = screen->availableGeometry();
    const int most_text_height = available.height() * kMostScreenPercent / 100 - kAroundText;
    const int width = std::min(kLongTextWidth, available.width() / 2);
    label->setWordWrap(true);
    const int text_height = label->heightForWidth(width);
    const bool too_tall = text_height > most_text_height;
    // A word wider than the box may be (a path without a blank) cannot wrap: the text then
    // scrolls sideways, as wide as that word. Qt never makes a QMessageBox wider than its own limit.
    const int qt_most_width = available.width() <= 1024 ? available.width() : std::min(available.width() - 480, 1000);
    const int most_text_width = std::min(qt_most_width, available.width() * kMostScreenPercent / 100) - kAroundText;
    const int widest_word = _widest_word_width(*label);
    const bool too_wide = widest_word > most_text_width;
    if (!too_tall && !too_wide) return;
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("message_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(too_wide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(label);
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    if (too_wide) label->setMinimumWidth(widest_word);
    const int height = too_tall ? most_text_height : label->heightForWidth(std::max(widest_word, width)) + bar;
    scroll->setFixedSize((too_wide ? most_text_width : width) + bar, std::max(std::min(height, most_text_height), 100));
    grid->addWidget(scroll, row, column, rows, columns);
    label_ = label;
  }

  // The width of the text's widest run without a blank, with a character to spare.
  static int _widest_word_width(const QLabel& label) {
    const QFontMetrics metrics(label.font());
    int widest = 0;
    for (const QString& line : label.text().split('\n')) {
      for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    }
    return widest + metrics.averageCharWidth();
  }

  QLabel* label_ = nullptr;  // set when it scrolls
};

}  // namespace

void show_message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                  const std::vector<MessageAction>& actions) {
  ScreenFittingBox box(icon, title, text, QMessageBox::Ok, owner);
  std::vector<QPushButton*> buttons;
  for (const MessageAction& action : actions) buttons.push_back(box.addButton(action.text, QMessageBox::ActionRole));
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i] && actions[i].act) actions[i].act();
  }
}

bool ask_question(QWidget* owner, const QString& title, const QString& text, QPointer<QMessageBox>* open_box) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  if (open_box != nullptr) *open_box = &box;
  const bool yes = box.exec() == QMessageBox::Yes;
  if (open_box != nullptr) *open_box = nullptr;
  return yes;
}

}  // namespace morwick::gui
