// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Sending.h"

#include "SendBox.h"
#include "StatusLine.h"
#include "line/SerialLine.h"
#include "port/Outgoing.h"
#include "port/Verdicts.h"
#include "text/HexBytes.h"
#include "widgets/MessageBox.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QShortcut>
#include <QTimer>

namespace {

constexpr int breakMs = 250;

// A submenu of delays, one of them chosen, remembered under key.
QMenu *delayChoice(const QString &title, const QString &key, std::initializer_list<int> delays,
    QWidget *parent, const std::function<void()> &changed)
{
    QList<std::pair<QString, QVariant>> options;
    for (const int delay : delays)
        options.append({QStringLiteral("%1 ms").arg(delay), delay});
    return rememberedOneOf(
        title, key, options, 0, parent, [changed](const QVariant &) { changed(); });
}

} // namespace

Sending::Sending(SerialLine &line, SendBox *box, StatusLine *status, std::function<QString()> mode,
    std::function<CodePage()> codePage, QWidget *window)
    : QObject(window)
    , line(line)
    , box(box)
    , status(status)
    , mode(std::move(mode))
    , codePage(std::move(codePage))
    , window(window)
    , outgoing(new Outgoing(line, this))
    , asHex(
          rememberedChoice(QStringLiteral("Šestnáctkově"), QStringLiteral("sendHex"), false, this))
    , escape(new QShortcut(QKeySequence(Qt::Key_Escape), window))
{
    connect(outgoing, &Outgoing::finished, this, [this] { stopped(QString()); });
    connect(outgoing, &Outgoing::failed, this, [this](const QString &reason) {
        stopped(QStringLiteral(" – soubor nelze číst: ") + reason);
    });
    escape->setEnabled(false);
    connect(escape, &QShortcut::activated, this, &Sending::stop);
    connect(box, &SendBox::fileDropped, this, &Sending::sendFile);

    auto *fileItem = new QAction(QStringLiteral("Odeslat soubor…"), this);
    connect(fileItem, &QAction::triggered, this, &Sending::chooseFile);
    auto *breakItem = new QAction(QStringLiteral("Odeslat BREAK"), this);
    connect(breakItem, &QAction::triggered, this, &Sending::sendBreak);
    const auto pace = [this] {
        outgoing->setPace(rememberedSettings().value(QStringLiteral("characterDelay"), 0).toInt(),
            rememberedSettings().value(QStringLiteral("lineDelay"), 0).toInt());
    };
    QMenu *characterDelay = delayChoice(QStringLiteral("Prodleva mezi znaky"),
        QStringLiteral("characterDelay"), {0, 1, 2, 5, 10, 20, 50}, box, pace);
    QMenu *lineDelay = delayChoice(QStringLiteral("Prodleva po řádku"), QStringLiteral("lineDelay"),
        {0, 10, 50, 100, 200, 500}, box, pace);
    pace();
    box->addActions(
        {fileItem, breakItem, asHex, characterDelay->menuAction(), lineDelay->menuAction()});
}

// Nothing is added and nothing echoed; the box keeps its text for another
// send.
void Sending::sendBox()
{
    const std::optional<QByteArray> bytes = boxBytes();
    if (!bytes)
        return;
    withdrawRefusal();
    if (outgoing->isPaced() || outgoing->isSending()) {
        outgoing->sendBytes(*bytes);
        start();
    } else {
        line.SENDSTRING(*bytes);
    }
    box->rememberSent(box->toPlainText());
    emit sent(*bytes);
}

// The box's text in the code page the line speaks, or the bytes it gives in
// hex; none, with the status line saying what and where, when the hex is
// not all bytes.
std::optional<QByteArray> Sending::boxBytes()
{
    if (!asHex->isChecked())
        return CodePages::encode(codePage(), box->wholeText());
    const HexBytes hex = parseHexBytes(box->wholeText());
    if (hex.refusal.isEmpty())
        return hex.bytes;
    refusalMessage = status->showMessage(Verdicts::sendRefused(mode(), hex.refusal));
    return std::nullopt;
}

// A refusal holds until something goes out.
void Sending::withdrawRefusal()
{
    status->clearMessage(std::exchange(refusalMessage, 0));
}

void Sending::chooseFile()
{
    const QString path
        = askFileName(window, QStringLiteral("Odeslat soubor"), QDir::currentPath(), FileUse::Read);
    if (!path.isEmpty())
        sendFile(path);
}

// The file's bytes as they are: no code page, no change of line breaks.
void Sending::sendFile(const QString &path)
{
    const QString failure = outgoing->sendFile(path);
    if (!failure.isEmpty()) {
        showMessageBox(window, QStringLiteral("Soubor neodeslán"),
            QStringLiteral("Soubor %1 nelze číst: %2.").arg(path, failure));
        return;
    }
    withdrawRefusal();
    start();
}

// The status line counts what remains from now on, and shows the port's
// state again once the send is done.
void Sending::start()
{
    if (!escape->isEnabled())
        sendingMessage = status->showMessage(progress());
    escape->setEnabled(true);
    follow();
}

QString Sending::progress() const
{
    return Verdicts::sending(mode(), line.unsentBytes() + outgoing->remaining());
}

void Sending::follow()
{
    if (escape->isEnabled() && outgoing->isSending())
        status->updateMessage(sendingMessage, progress());
}

qint64 Sending::remaining() const
{
    return outgoing->remaining();
}

void Sending::stop()
{
    const qint64 notSent = outgoing->stop();
    stopped(Verdicts::notSent(notSent));
}

void Sending::stopped(const QString &why)
{
    if (!escape->isEnabled())
        return;
    escape->setEnabled(false);
    if (why.isEmpty())
        status->clearMessage(sendingMessage);
    else
        status->showMessage(status->portState() + why);
}

qint64 Sending::cut()
{
    escape->setEnabled(false);
    return outgoing->stop();
}

// The line is held in break for a quarter of a second, which a router's
// console or a boot loader waits for; the status line says so meanwhile.
void Sending::sendBreak()
{
    line.setBreak(true);
    const int holding = status->showMessage(mode() + QStringLiteral(" : BREAK %1 ms").arg(breakMs));
    QTimer::singleShot(breakMs, Qt::PreciseTimer, this, [this, holding] {
        line.setBreak(false);
        status->clearMessage(holding);
    });
}
