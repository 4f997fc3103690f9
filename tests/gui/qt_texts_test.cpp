// Qt's own texts in the program's language: the fields' context menu and the standard
// buttons of a question come from Qt's Russian translations.
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "qt_translations.hpp"

namespace {

QStringList action_texts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator())
      texts << QString(action->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
  }
  return texts;
}

}  // namespace

class QtTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(morwick::gui::install_russian_qt_texts(*qApp)); }

  void context_menu_of_a_field_is_russian() {
    QLineEdit field(QStringLiteral("21:04:0501002:37"));
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    const QStringList texts = action_texts(*menu);
    QVERIFY2(texts.contains(QStringLiteral("Копировать")), qPrintable(texts.join(", ")));
    QVERIFY2(texts.contains(QStringLiteral("Выделить всё")), qPrintable(texts.join(", ")));
    QVERIFY2(!texts.contains(QStringLiteral("Copy")), qPrintable(texts.join(", ")));
  }

  // The Windows build has no translations folder: they must be inside the program.
  void translations_are_compiled_in_where_embedded() {
#ifdef MORWICK_QT_TRANSLATIONS_EMBEDDED
    QVERIFY(QFile::exists(QStringLiteral(":/qt_translations/qtbase_ru.qm")));
#else
    QSKIP("this build reads them from Qt's translations folder");
#endif
  }

  void question_buttons_are_russian() {
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
  }
};

QTEST_MAIN(QtTextsTest)
#include "qt_texts_test.moc"
