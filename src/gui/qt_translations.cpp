/*
 * Tries the two folders in order and stops at the first whose qtbase catalogue loads, so the
 * embedded copy wins over the installed one.
 */
#include "qt_translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace morwick::gui {

bool install_russian_qt_texts(QCoreApplication& application) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  for (const QString& folder :
       {QStringLiteral(":/qt_translations"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
    auto* translator = new QTranslator(&application);
    if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
    // Otherwise the failed translator would stay a child of application until exit.
    delete translator;
  }
  return false;
}

}  // namespace morwick::gui
