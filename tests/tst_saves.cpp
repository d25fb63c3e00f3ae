// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The saves' controller on its own: records appended one after another,
// and what waits for them run between them, in the order asked.
#include "receive/ReceivedText.h"
#include "receive/RecordWriter.h"
#include "terminal/Saves.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QWidget>

class SavesTest : public QObject {
    Q_OBJECT

private slots:
    void shouldSaveAndRunWhatWaitsInTheOrderAsked();
};

// A step asked for between two saves runs once the first record is whole
// and before the second is begun.
void SavesTest::shouldSaveAndRunWhatWaitsInTheOrderAsked()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("DATA.TXT");
    ReceivedText received;
    received.append("abc\r");
    QWidget window;
    Saves saves(path, received, &window);

    const QByteArray first = RecordWriter::head(QTime(1, 2, 3), "first");
    const QByteArray second = RecordWriter::head(QTime(4, 5, 6), "second");
    saves.save(first, received.size());
    QVERIFY(saves.busy());
    qint64 sizeBetween = -1;
    saves.after([&] { sizeBetween = QFileInfo(path).size(); });
    saves.save(second, received.size());
    QCOMPARE(sizeBetween, -1);
    QTRY_VERIFY(!saves.busy());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray records = file.readAll();
    QVERIFY(records.startsWith(first + "abc\r\n"));
    QCOMPARE(sizeBetween, records.indexOf(second));
    QVERIFY(sizeBetween > first.size());
}

QTEST_MAIN(SavesTest)
#include "tst_saves.moc"
