// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Ser2Net.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>

#ifndef MODEMLINES_SHIM
// Without a shim path supplied by the build, the macro is an empty string, and that is what
// start() puts in LD_PRELOAD whenever a modem-lines file is given.
#define MODEMLINES_SHIM ""
#endif

quint16 freePort()
{
    // Listening on port 0 lets the kernel choose the port. The probe closes when it goes out of
    // scope at return, so the port is free again for ser2net to bind, though nothing holds it in
    // between.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Connecting to find out would make ser2net open the device.
bool listensOn(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // For port 2000 this is ":07D0 ": four upper-case hex digits, as the table writes them. The
    // space appended to each address field below makes the match end exactly at the port, so
    // ":07D0" cannot match ":07D01".
    const QByteArray wanted
        = QByteArray(":") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + " ";
    for (const QByteArray &row : table.readAll().split('\n')) {
        // A row splits as "0:", local address, remote address, state, and so on. The header row
        // fails because its fourth field is "st", not "0A".
        const QList<QByteArray> fields = row.simplified().split(' ');
        // local address, remote address, state (0A: listening)
        if (fields.size() > 3 && (fields.at(1) + ' ').endsWith(wanted) && fields.at(3) == "0A")
            return true;
    }
    return false;
}

// Both ports are picked before the configuration is written, since it names them. If the file
// cannot be opened, the constructor returns with no configuration written.
Ser2Net::Ser2Net(const QString &device, const QString &modemLinesFile, const QStringList &options)
    : modemLinesFile(modemLinesFile)
    , telnetPort(freePort())
    , rawPort(freePort())
{
    QFile config(folder.filePath(QStringLiteral("ser2net.yaml")));
    if (!config.open(QIODevice::WriteOnly))
        return;
    // Each tuple writes one connection, anchored by its name, onto the same device at 9600 8N1.
    // Options given as {"dev-to-net-bufsize: 65536"} add "  options:\n    dev-to-net-bufsize:
    // 65536\n" to both connections.
    for (const auto &[name, accepter, port] :
        {std::tuple("telnet", "telnet(rfc2217),tcp", telnetPort),
            std::tuple("raw", "tcp", rawPort)})
        config.write(
            QStringLiteral("connection: &%1\n"
                           "  accepter: %2,127.0.0.1,%3\n"
                           "  connector: serialdev,%4,9600n81\n")
                .arg(QLatin1String(name), QLatin1String(accepter), QString::number(port), device)
                .toUtf8()
            + (options.isEmpty() ? QByteArray()
                                 : "  options:\n    " + options.join("\n    ").toUtf8() + '\n'));
    // Merged channels let output() return standard error and standard output as one stream.
    server.setProcessChannelMode(QProcess::MergedChannels);
}

Ser2Net::~Ser2Net()
{
    // The destructor stops the server so it does not outlive the test that started it.
    stop();
}

// -n keeps it in the foreground, -u leaves the system's lock folder alone,
// -P puts its pid file in the test's folder.
bool Ser2Net::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a file, LD_PRELOAD is removed so that a preload in the test's own environment does
    // not reach ser2net.
    if (!modemLinesFile.isEmpty()) {
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MODEMLINES_SHIM));
        environment.insert(QStringLiteral("MODEM_LINES_FILE"), modemLinesFile);
    } else {
        environment.remove(QStringLiteral("LD_PRELOAD"));
    }
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral("/usr/sbin/ser2net"),
        {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-P"),
            folder.filePath(QStringLiteral("ser2net.pid")), QStringLiteral("-c"),
            folder.filePath(QStringLiteral("ser2net.yaml"))});
    if (!server.waitForStarted(5000))
        return false;
    // The ports are polled every 20 ms through the kernel's table, because connecting would open
    // the device. qWait keeps the test's event loop running meanwhile.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (listensOn(telnetPort) && listensOn(rawPort))
            return true;
        // If the server has already exited, for example on a configuration it refused, the wait
        // ends at once.
        if (server.state() != QProcess::Running)
            return false;
        QTest::qWait(20);
    }
    return false;
}

void Ser2Net::stop()
{
    if (server.state() == QProcess::NotRunning)
        return;
    // kill() sends SIGKILL, not a polite stop, and the wait for it to finish is capped at 3 s.
    server.kill();
    server.waitForFinished(3000);
}

QByteArray Ser2Net::output()
{
    // readAll() takes what is buffered, so each call returns only output that came after the
    // previous call.
    return server.readAll();
}
