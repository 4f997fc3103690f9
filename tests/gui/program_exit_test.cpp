// The program's window, closed by the window driver while a run is going on and the question
// answered Yes: the run stops before its next copy, writes its report, and the program ends
// promptly and cleanly, with no half-written copy or temporary file behind.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Qt's own notes on a bare test machine, which say nothing about the program.
bool is_platform_note(const QString& line) {
  return line.isEmpty() || line.startsWith("QStandardPaths:") || line.contains("propagateSizeHints");
}

}  // namespace

class ProgramExitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(fixture_.isValid());
    // Enough files that the worker has copying left to do when the window closes.
    const QByteArray filler(16 * 1024, ' ');
    QVERIFY(QDir().mkpath(fixture_.filePath("xml/part")));
    for (int i = 0; i < 400; ++i) {
      QFile file(fixture_.filePath(QStringLiteral("xml/%1/doc_%2.xml").arg(i % 2 ? "part" : ".").arg(i)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Extract><CadastralNumber>21:04:0501002:%1</CadastralNumber>"
                                "<Note>%2</Note><CadastralNumber>21:04:0501003:%1</CadastralNumber></Extract>\n")
                     .arg(i)
                     .arg(QString::fromLatin1(filler))
                     .toUtf8());
    }
  }

  void closing_mid_run_stops_the_run_then_ends_the_program_data() {
    QTest::addColumn<int>("percent");
    QTest::newRow("at the first stage") << 10;
    QTest::newRow("while numbers are extracted") << 50;
    QTest::newRow("before the report") << 85;
  }

  void closing_mid_run_stops_the_run_then_ends_the_program() {
    QFETCH(int, percent);
    QTemporaryDir results_parent;
    const QString results = results_parent.filePath("results");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);

    program.start(MORWICK_WINDOW_DRIVER,
                  {"--close-during-run", results, fixture_.filePath("xml"), QString::number(percent)});
    // A deadlock on exit would show up here.
    QVERIFY(program.waitForFinished(30000));

    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("close-during-run: closing at %1%").arg(percent)), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("close-during-run: answering yes")), qPrintable(output));
    for (const QString& line : errors.split('\n')) QVERIFY2(is_platform_note(line), qPrintable(line));
    // Before the report, the answer may come only after the last copy: then the run was whole.
    const QByteArray report = read_all(results + "/processing_report.txt");
    QVERIFY2(report.contains("Обработка прервана пользователем") || (percent >= 85 && report.startsWith("===")),
             report.constData());

    // Every copy under its final name is whole, and no temporary file is left.
    const QRegularExpression copy_name("^21_04_050100[23]_\\d+_(doc_\\d+\\.xml)$");
    for (const QFileInfo& copy : QDir(results + "/all_xml_files").entryInfoList(QDir::Files | QDir::Hidden)) {
      const QRegularExpressionMatch match = copy_name.match(copy.fileName());
      QVERIFY2(match.hasMatch(), qPrintable(copy.fileName()));
      QCOMPARE(read_all(copy.filePath()), read_all(source_of(match.captured(1))));
    }
  }

 private:
  QString source_of(const QString& file_name) const {
    const int index = QString(file_name).remove("doc_").remove(".xml").toInt();
    return fixture_.filePath(QStringLiteral("xml/%1/%2").arg(index % 2 ? "part" : ".", file_name));
  }

  static QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
  }

  QTemporaryDir fixture_;
};

QTEST_GUILESS_MAIN(ProgramExitTest)
#include "program_exit_test.moc"
