// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reply rules in the window on the fake line: set in their dialog from
// the receive box's menu, remembered for the next start, refused while one
// cannot work, and a rule firing too often switched off, said in the
// status line and remembered off.
#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/ReceiveView.h"
#include "terminal/StatusLine.h"
#include "terminal/Terminal.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Window : OpenedOnFakeLine {
    // The dialog, opened from the receive box's menu.
    QDialog *openRules()
    {
        chooseInReceiveMenu(window, QStringLiteral("Pravidla odpovědí…"));
        return control<QDialog>(window, "replyRules");
    }
    QString status() { return control<StatusLine>(window, "Text2")->text(); }
};

// Types a rule into the dialog's new row: its kinds are the items' places
// (text, pattern, hex; text, hex).
void addRule(
    QDialog *dialog, int when, const QString &trigger, const QString &answer, int reply = 0)
{
    control<QPushButton>(*dialog, "add")->click();
    auto *table = control<QTableWidget>(*dialog, "rules");
    const int row = table->rowCount() - 1;
    static_cast<QComboBox *>(table->cellWidget(row, 1))->setCurrentIndex(when);
    static_cast<QLineEdit *>(table->cellWidget(row, 2))->setText(trigger);
    static_cast<QComboBox *>(table->cellWidget(row, 3))->setCurrentIndex(reply);
    static_cast<QLineEdit *>(table->cellWidget(row, 4))->setText(answer);
}

} // namespace

class ReplyingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { rememberedSettings().remove("replyRules"); }
    void shouldAnswerByTheRulesSetAndRememberThem();
    void shouldKeepTheDialogWhileARuleCannotWork();
    void shouldSwitchOffARuleFiringTooOftenAndSaySo();
    void shouldRecordWhatFiredARuleBeforeItsReply_data();
    void shouldRecordWhatFiredARuleBeforeItsReply();
};

void ReplyingTest::shouldAnswerByTheRulesSetAndRememberThem()
{
    {
        Window shown;
        QDialog *dialog = shown.openRules();
        addRule(dialog, 0, "login:", "root\\r");
        addRule(dialog, 2, "05", "6F 6B", 1);
        dialog->accept();
        QVERIFY(dialog->result() == QDialog::Accepted);
        shown.line.sent.clear();
        shown.line.arrive("\r\nlogin: \x05", 0);
        QCOMPARE(shown.line.sent, (QList<QByteArray>{"root\r", "ok"}));
    }
    Window again;
    again.line.arrive("login:", 0);
    QCOMPARE(again.line.sent, QList<QByteArray>{"root\r"});
    auto *table = control<QTableWidget>(*again.openRules(), "rules");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->cellWidget(0, 2)->accessibleName(), "Pravidlo 1: text spouštěče");
}

void ReplyingTest::shouldKeepTheDialogWhileARuleCannotWork()
{
    Window shown;
    QDialog *dialog = shown.openRules();
    addRule(dialog, 0, "OK", "A");
    addRule(dialog, 1, "a(b", "B");
    dialog->accept();
    QVERIFY(dialog->isVisible());
    QCOMPARE(control<QLabel>(*dialog, "refusal")->text(),
        "Pravidlo 2: neplatný regulární výraz (chyba u znaku 4).");
    shown.line.sent.clear();
    shown.line.arrive("OK", 0);
    QVERIFY(shown.line.sent.isEmpty()); // nothing taken yet
}

void ReplyingTest::shouldSwitchOffARuleFiringTooOftenAndSaySo()
{
    {
        Window shown;
        QDialog *dialog = shown.openRules();
        addRule(dialog, 0, "?", "!");
        dialog->accept();
        shown.line.sent.clear();
        for (int i = 0; i < 11; ++i)
            shown.line.arrive("?", 0);
        QCOMPARE(shown.line.sent.size(), 10);
        QCOMPARE(shown.status(),
            "COM1:9600,N,8,1 : PRAVIDLO ODPOVĚDI 1 VYPNUTO – spouštěč „?“ přišel víc než 10krát "
            "za sekundu");
    }
    Window again;
    again.line.arrive("?", 0);
    QVERIFY(again.line.sent.isEmpty());
    auto *table = control<QTableWidget>(*again.openRules(), "rules");
    QVERIFY(!static_cast<QCheckBox *>(table->cellWidget(0, 0))->isChecked());
}

void ReplyingTest::shouldRecordWhatFiredARuleBeforeItsReply_data()
{
    QTest::addColumn<QByteArray>("arriving");

    QTest::newRow("a whole line") << QByteArray("AT\r");
    QTest::newRow("a line still waiting for its break") << QByteArray("AT");
}

// The reply goes out as the line reads the trigger, before the receive
// box's poll takes it; the recording still puts the cause first.
void ReplyingTest::shouldRecordWhatFiredARuleBeforeItsReply()
{
    QFETCH(QByteArray, arriving);
    QTemporaryDir directory;
    const QString record = directory.filePath("zaznam.txt");
    Window shown;
    QDialog *dialog = shown.openRules();
    addRule(dialog, 0, "AT", "OK\\r");
    dialog->accept();
    shown.window.startRecording(record);
    shown.line.sent.clear();
    shown.line.arrive(arriving, QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(shown.line.sent, QList<QByteArray>{"OK\r"}); // at once, not at the poll
    QVERIFY(QMetaObject::invokeMethod(&shown.window, "Timer1_Timer"));
    shown.window.startRecording(directory.filePath("jiny.txt")); // ends the first

    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArrayList entries; // without their times and status lines
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.size() > 24 && line[24] != '*')
            entries << line.mid(24).chopped(1);
    QCOMPARE(entries, (QByteArrayList{"< AT", "> OK\r"}));
}

QTEST_MAIN(ReplyingTest)
#include "tst_replying.moc"
