// Colours and fonts of the desktop window, and the small helpers that apply them.
#pragma once

#include <QColor>
#include <QFont>

class QPushButton;
class QWidget;

namespace morwick::gui {

inline constexpr const char* kBackgroundColour = "#B85C38";
inline constexpr const char* kLabelTextColour = "white";
inline constexpr const char* kInfoTextColour = "#FFE4B5";
inline constexpr const char* kStartButtonColour = "#2E8B57";
inline constexpr const char* kHelpButtonColour = "#4682B4";
inline constexpr const char* kButtonTextColour = "white";

// Arial at the given size; where Arial is absent the font system substitutes a
// metric-compatible family (Liberation Sans on Linux).
QFont make_arial_font(int point_size, bool bold = false);

// The form font: Arial 12, normal weight.
QFont form_font();

// Fills the widget's own background with a solid colour.
void paint_background(QWidget& widget, const QColor& colour);

// Sets the text colour of a label (over the background of paint_background).
void set_text_colour(QWidget& widget, const QColor& colour);

// A flat coloured button with white text and the given inner spacing around its text.
void style_button(QPushButton& button, const QColor& colour, int horizontal_padding, int vertical_padding);

}  // namespace morwick::gui
