// Qt's own texts in Russian: the fields' context menu, the standard buttons of message
// boxes, and the choosers where Qt draws them itself.
#pragma once

class QCoreApplication;

namespace morwick::gui {

// Loads Qt's Russian translations and installs them in application: compiled in (the static
// Windows build), else from Qt's translations folder (Debian's qt6-translations-l10n).
// Returns whether they were found; without them Qt's texts stay English.
bool install_russian_qt_texts(QCoreApplication& application);

}  // namespace morwick::gui
