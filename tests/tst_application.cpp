// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "serial/ModeString.h"
#include "terminal/Application.h"
#include "terminal/CommandLine.h"
#include "terminal/Terminal.h"
#include "widgets/MessageBox.h"

#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>
#include <new>
#include <stdexcept>

namespace {

// Rethrows a stored exception from inside event delivery, so the exception leaves a handler while
// the event loop runs. The test then expects exactly one numbered message and the matching exit
// code.
class FailingObject : public QObject {
public:
    explicit FailingObject(std::exception_ptr error)
        : error(error)
    {
    }

    // Only QEvent::User throws. Any other event goes to QObject as usual, so creating and
    // destroying the object is unaffected.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            std::rethrow_exception(error);
        return QObject::event(event);
    }

private:
    std::exception_ptr error;
};

} // namespace

// The declaration lets std::exception_ptr serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::exception_ptr)

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void shouldReadTheCommandLine_data();
    void shouldReadTheCommandLine();
    void shouldOpenThePlotWhenAsked();
    void shouldEndAfterOneNumberedMessage_data();
    void shouldEndAfterOneNumberedMessage();
    void shouldShowQtsOwnTextsInCzech();
    void shouldHelpWithWhatTheParserTakes();
};

// There are three kinds of error. bad_alloc gives 7. A FatalError carries its own number and text.
// Any other exception gives 51, with its what() text in parentheses.
void ApplicationTest::shouldEndAfterOneNumberedMessage_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("out of memory") << std::make_exception_ptr(std::bad_alloc()) << 7
                                   << "Chyba 7: nedostatek paměti\nProgram bude ukončen.";
    QTest::newRow("the program's own") << std::make_exception_ptr(FatalError(5, "není bajt")) << 5
                                       << "Chyba 5: není bajt\nProgram bude ukončen.";
    QTest::newRow("other error") << std::make_exception_ptr(std::runtime_error("boom")) << 51
                                 << "Chyba 51: vnitřní chyba (boom)\nProgram bude ukončen.";
}

void ApplicationTest::shouldEndAfterOneNumberedMessage()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    RecordedMessages messages;
    FailingObject failing(error);
    // postEvent only queues the event. It is delivered, and so throws, once exec() below runs the
    // loop.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    // Nothing but the handled error is expected to end the loop. If the error was swallowed, this
    // timer ends the loop with -1 and the comparison fails instead of hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(-1); }); // only when nothing ended it
    QCOMPARE(QCoreApplication::exec(), exitCode);
    // Exactly one message: a second one, or none, fails here.
    QCOMPARE(messages.texts, QStringList{message});
}

// The text boxes' own context menu, as the operator sees it.
void ApplicationTest::shouldShowQtsOwnTextsInCzech()
{
    QLineEdit box(QStringLiteral("text"));
    // createStandardContextMenu() hands the new menu to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("Vložit")), qPrintable(texts.join(", ")));
    QVERIFY2(texts.contains(QStringLiteral("Vybrat vše")), qPrintable(texts.join(", ")));
    // None of Qt's English texts may remain, which shows that the translations loaded with the
    // Application in main() cover Qt's own widgets.
    for (const char *english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"})
        QVERIFY2(!texts.contains(QLatin1String(english)), english);
}

void ApplicationTest::shouldReadTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("recordFile");
    QTest::addColumn<int>("exitCode");
    // An exit code of 2 marks a usage error, 0 a run that goes on or a help or version answer that
    // ends it. An empty answerStart means no answer at all.
    QTest::addColumn<QString>("answerStart"); // empty: the program starts

    const QString usage = "Použití: comterm [--record SOUBOR] [--plot] [--watch PRAVIDLA] [REŽIM]";
    QTest::newRow("nothing: the menu entry") << QStringList() << ""
                                             << "" << 0 << "";
    QTest::newRow("a mode string") << QStringList{"/dev/ttyUSB0:115200"} << "/dev/ttyUSB0:115200"
                                   << "" << 0 << "";
    QTest::newRow("COM1") << QStringList{"COM1:9600,N,8,1"} << "COM1:9600,N,8,1"
                          << "" << 0 << "";
    QTest::newRow("a recording and a mode string")
        << QStringList{"--record", "log.txt", "/dev/ttyUSB0:115200"} << "/dev/ttyUSB0:115200"
        << "log.txt" << 0 << "";
    QTest::newRow("--record=FILE") << QStringList{"--record=log.txt"} << ""
                                   << "log.txt" << 0 << "";
    QTest::newRow("--record without a file") << QStringList{"--record"} << ""
                                             << "" << 2 << "comterm: --record chce jméno souboru";
    QTest::newRow("watch rules and a mode string")
        << QStringList{"--watch", "pravidla.txt", "COM3"} << "COM3" << "" << 0 << "";
    QTest::newRow("--watch without a file")
        << QStringList{"--watch"} << "" << "" << 2
        << "comterm: --watch chce jméno souboru s pravidly";
    QTest::newRow("--help") << QStringList{"--help"} << ""
                            << "" << 0 << usage;
    // The help answer wins even after a mode string, and the mode is then left empty.
    QTest::newRow("-h after a mode") << QStringList{"COM2", "-h"} << ""
                                     << "" << 0 << usage;
    QTest::newRow("--version") << QStringList{"--version"} << ""
                               << "" << 0 << "comterm 0.1";
    QTest::newRow("an unknown option") << QStringList{"--baud"} << ""
                                       << "" << 2 << "comterm: neznámý argument „--baud“";
    // Only one positional argument is taken: the second is reported like an unknown option.
    QTest::newRow("two mode strings") << QStringList{"COM1", "COM2"} << ""
                                      << "" << 2 << "comterm: neznámý argument „COM2“";
}

void ApplicationTest::shouldReadTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mode);
    QFETCH(QString, recordFile);
    QFETCH(int, exitCode);
    QFETCH(QString, answerStart);

    const CommandLine command = readCommandLine(arguments);
    QCOMPARE(command.mode, mode);
    QCOMPARE(command.recordFile, recordFile);
    QCOMPARE(command.exitCode, exitCode);
    QVERIFY2(
        answerStart.isEmpty() ? command.answer.isEmpty() : command.answer.startsWith(answerStart),
        qPrintable(command.answer));
    // Every usage error also carries the usage line after its own message.
    if (exitCode == 2)
        QVERIFY(command.answer.contains("Použití: comterm"));
}

void ApplicationTest::shouldOpenThePlotWhenAsked()
{
    const CommandLine plotted = readCommandLine({"--plot", "COM1"});
    QVERIFY(plotted.plot);
    QCOMPARE(plotted.mode, QStringLiteral("COM1"));
    QVERIFY(plotted.answer.isEmpty());
    // The plot stays off unless --plot is given.
    QVERIFY(!readCommandLine({"COM1"}).plot);
}

// The usage and the mode string box's tooltip name values and examples
// that the parser takes, and stop bits as it writes them.
void ApplicationTest::shouldHelpWithWhatTheParserTakes()
{
    FakeSerialLine line;
    // The window is built on a fake line so that the tooltip of its mode-string box, "Text1", can
    // be read.
    Terminal window(line);
    const QString usage = readCommandLine({"--help"}).answer;
    const QString tooltip = control<QWidget>(window, "Text1")->toolTip();
    for (const QString &help : {usage, tooltip}) {
        // Stop bits are written with a point, as the parser writes them, never with a decimal
        // comma.
        QVERIFY2(help.contains("1.5") && !help.contains("1,5"), qPrintable(help));
        QVERIFY2(help.contains("Linux"), qPrintable(help)); // where 1.5 is refused
        int examples = 0;
        // Matches a device-like word, a colon and settings, such as "COM1:9600,N,8,1.". A trailing
        // point or comma that belongs to the sentence is then chopped off before parsing.
        static const QRegularExpression example(QStringLiteral("[\\w/.-]+:[\\w,.=]+"));
        for (const QRegularExpressionMatch &match : example.globalMatch(help)) {
            QString mode = match.captured();
            while (mode.endsWith(u'.') || mode.endsWith(u','))
                mode.chop(1); // the sentence's own
            // An empty wrongField means the parser accepted the whole string.
            QVERIFY2(parseModeString(mode).wrongField.isEmpty(), qPrintable(mode));
            ++examples;
        }
        QVERIFY(examples >= 3);
    }
    // Each of the three stop-bit values must parse without a wrong field.
    for (const char *stop : {"1", "1.5", "2"})
        QCOMPARE(parseModeString(QStringLiteral("COM1:9600,N,8,") + stop).wrongField, QString());
}

int main(int argc, char *argv[])
{
    // Constructed before the tests run: the Czech texts and the exit codes that
    // QCoreApplication::exec() returns come from this one instance.
    Application application(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
