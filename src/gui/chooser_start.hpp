// Where a chooser opens: at the path already in its field, else at the one remembered.
#pragma once

#include <QString>

#include "entry_chooser_binding.hpp"

namespace morwick::gui {

// The first of typed and remembered that leads somewhere: the path itself when it is a
// folder (or, for a file chooser, an existing file, to be selected), else its nearest
// existing parent folder. Empty when neither leads anywhere.
QString chooser_start(const QString& typed, const QString& remembered, ChosenPathKind kind);

}  // namespace morwick::gui
