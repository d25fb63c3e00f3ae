// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Speech against a real speech-dispatcher, started by the test with its own
// configuration, socket and runtime folder, so the user's and the system's
// services are never touched; its one output module is the test's own
// (speech-test-module.py), which writes down what it would say. Measures
// how long a matched line takes to reach the service's queue.
#include "receive/Arrivals.h"
#include "watch/Speech.h"
#include "watch/Watcher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

constexpr int serviceTimeoutMs = 10'000;

} // namespace

class SpeechTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shouldSayTheTextInItsLanguage_data();
    void shouldSayTheTextInItsLanguage();
    void shouldSayMatchedLinesSoon();
    void shouldReportAStoppedServiceOnce();

private:
    QStringList heard() const;

    QTemporaryDir folder;
    QProcess service;
};

void SpeechTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("config")));
    QFile configuration(folder.filePath(QStringLiteral("config/speechd.conf")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(
        QStringLiteral("AddModule \"testmodule\" \"%1\" \"%2\"\n"
                       "DefaultModule testmodule\n"
                       "LogLevel 3\n")
            .arg(QStringLiteral(SPEECH_TEST_MODULE), folder.filePath(QStringLiteral("heard.txt")))
            .toUtf8());
    configuration.close();

    const QString socket = folder.filePath(QStringLiteral("speechd.sock"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
    service.setProcessEnvironment(environment);
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(QStringLiteral("speech-dispatcher"),
        {"--run-single", "--config-dir", folder.filePath(QStringLiteral("config")),
            "--communication-method", "unix_socket", "--socket-path", socket, "--timeout", "0",
            "--log-dir", folder.path(), "--pid-file", folder.filePath(QStringLiteral("pid"))});
    QVERIFY(service.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), serviceTimeoutMs);
    qputenv("SPEECHD_ADDRESS", "unix_socket:" + socket.toUtf8());
}

void SpeechTest::cleanupTestCase()
{
    if (service.state() != QProcess::NotRunning) {
        service.terminate();
        QVERIFY(service.waitForFinished(serviceTimeoutMs));
    }
}

QStringList SpeechTest::heard() const
{
    QFile file(folder.filePath(QStringLiteral("heard.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void SpeechTest::shouldSayTheTextInItsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");

    QTest::newRow("Czech by default") << QString() << "Přehřátí motoru ×10\u00A0000";
    QTest::newRow("another language") << "en"
                                      << "Overheating";
}

// The settings the service sent last before the text carry its language;
// the service hands a no-break space on as a blank.
void SpeechTest::shouldSayTheTextInItsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, text);

    Speech speech;
    QSignalSpy failed(&speech, &Speech::failed);
    if (!language.isEmpty())
        speech.setLanguage(language);
    speech.say(text);

    const QString arriving = QString(text).replace(u'\u00A0', u' ');
    const auto saysText
        = [&](const QString &line) { return line.startsWith(u"SAY") && line.contains(arriving); };
    QStringList lines;
    QTRY_VERIFY_WITH_TIMEOUT(
        (lines = heard(), std::any_of(lines.begin(), lines.end(), saysText)), serviceTimeoutMs);
    const auto said = std::find_if(lines.rbegin(), lines.rend(), saysText);
    const auto settings = std::find_if(
        said, lines.rend(), [](const QString &line) { return line.startsWith(u"SET"); });
    QVERIFY(settings != lines.rend());
    QVERIFY2(settings->contains(
                 QStringLiteral(" language=%1 ").arg(language.isEmpty() ? "cs" : language)),
        qPrintable(*settings));
    QCOMPARE(failed.size(), 0);
}

// Not a speed test: the delay from a line's arrival to the service's queue
// is measured and shown, and only that every line was said is checked.
void SpeechTest::shouldSayMatchedLinesSoon()
{
    constexpr int lines = 200;
    Arrivals arrivals;
    Watcher watcher(arrivals);
    watcher.setRules(WatchRules::parse("/^porucha/ řeč").rules);
    Speech speech;
    connect(&watcher, &Watcher::spoken, &speech, &Speech::say);
    const qsizetype before = heard().size();
    std::vector<qint64> delays;
    QElapsedTimer clock;
    for (int i = 0; i < lines; ++i) {
        const qint64 at = 1'800'000'000'000 + i * AlertPacer::periodMs;
        clock.start();
        arrivals.take("porucha " + QByteArray::number(i) + '\r', at);
        delays.push_back(clock.nsecsElapsed());
    }
    QTRY_COMPARE_WITH_TIMEOUT(heard().size(), before + 2 * lines, serviceTimeoutMs);
    std::sort(delays.begin(), delays.end());
    qInfo("from a line's arrival to the speech service's queue: median %.3f ms, "
          "99th percentile %.3f ms, of %d lines",
        double(delays[delays.size() / 2]) / 1e6, double(delays[delays.size() * 99 / 100]) / 1e6,
        lines);
}

// Stopped by the test, the service is reported once; what comes after goes
// unsaid without harm, and a new connection finds no service.
void SpeechTest::shouldReportAStoppedServiceOnce()
{
    Speech speech;
    QSignalSpy failed(&speech, &Speech::failed);
    speech.say(QStringLiteral("Ještě běží"));
    QCOMPARE(failed.size(), 0);
    service.terminate();
    QVERIFY(service.waitForFinished(serviceTimeoutMs));
    for (int i = 0; i < 3; ++i)
        speech.say(QStringLiteral("Už neběží"));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), QStringLiteral("spojení s řečovou službou se přerušilo"));

    Speech later;
    QSignalSpy laterFailed(&later, &Speech::failed);
    later.say(QStringLiteral("Nikdo"));
    later.say(QStringLiteral("Nikdo"));
    QCOMPARE(laterFailed.size(), 1);
    QCOMPARE(laterFailed[0][0].toString(), QStringLiteral("řečová služba není dostupná"));
}

QTEST_GUILESS_MAIN(SpeechTest)
#include "tst_speech.moc"
