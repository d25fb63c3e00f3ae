// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Sending the send box's whole text, and emptying the boxes.
//
// Beyond that, in the send box's menu: a file sent as it is (also one
// dropped on the box), a pace for devices without flow control, the box
// read as hex bytes, and a break. A file or a paced send goes out while the
// window answers, the status line counting what remains; Escape stops it
// and says how much did not go out.
#include "Terminal.h"

#include "MessageBox.h"
#include "ModeBox.h"
#include "Outgoing.h"
#include "Remembered.h"
#include "SendBox.h"
#include "StatusLine.h"
#include "receive/ReceiveView.h"
#include "receive/Recorder.h"
#include "serial/CodePage.h"
#include "serial/HexBytes.h"
#include "serial/Reasons.h"
#include "serial/SerialLine.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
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

// Nothing is added and nothing echoed; the box keeps its text for another
// send. A recording notes each of its lines.
void Terminal::Command4_Click()
{
    const std::optional<QByteArray> bytes = sendBoxBytes();
    if (!bytes)
        return;
    const QByteArray &text = *bytes;
    withdrawRefusal();
    if (outgoing->isPaced() || outgoing->isSending()) {
        outgoing->sendBytes(text);
        startOutgoing();
    } else {
        line.SENDSTRING(text);
    }
    Text4->rememberSent(Text4->toPlainText());
    if (recorder)
        recorder->sent(text, QDateTime::currentMSecsSinceEpoch());
}

// The box's text in the code page the line speaks, or the bytes it gives in
// hex; none, with the status line saying what and where, when the hex is
// not all bytes.
std::optional<QByteArray> Terminal::sendBoxBytes()
{
    if (!sendHex->isChecked())
        return CodePages::encode(Text5->reading().codePage, wholeText(Text4));
    const HexBytes hex = parseHexBytes(wholeText(Text4));
    if (hex.refusal.isEmpty())
        return hex.bytes;
    refusalMessage
        = Text2->showMessage(Text1->text() + QStringLiteral(" : NEODESLÁNO – ") + hex.refusal);
    return std::nullopt;
}

// A refusal holds until something goes out.
void Terminal::withdrawRefusal()
{
    Text2->clearMessage(std::exchange(refusalMessage, 0));
}

void Terminal::Command6_Click()
{
    Text4->clear();
}

// A save under way reads the receive box, so emptying it waits for the save.
void Terminal::Command7_Click()
{
    afterSaves([this] { Text5->clear(); });
}

void Terminal::Command2_Click()
{
    afterSaves([this] {
        Text4->clear();
        Text5->clear();
    });
}

void Terminal::setUpSending()
{
    outgoing = new Outgoing(line, this);
    connect(outgoing, &Outgoing::finished, this, [this] { outgoingStopped(QString()); });
    connect(outgoing, &Outgoing::failed, this, [this](const QString &reason) {
        outgoingStopped(QStringLiteral(" – soubor nelze číst: ") + reason);
    });
    stopSending = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopSending->setEnabled(false);
    connect(stopSending, &QShortcut::activated, this, &Terminal::stopOutgoing);
    connect(Text4, &SendBox::fileDropped, this, &Terminal::sendFile);

    auto *sendFileAction = new QAction(QStringLiteral("Odeslat soubor…"), this);
    connect(sendFileAction, &QAction::triggered, this, &Terminal::chooseFileToSend);
    auto *breakAction = new QAction(QStringLiteral("Odeslat BREAK"), this);
    connect(breakAction, &QAction::triggered, this, &Terminal::sendBreak);
    sendHex
        = rememberedChoice(QStringLiteral("Šestnáctkově"), QStringLiteral("sendHex"), false, this);
    const auto pace = [this] {
        outgoing->setPace(rememberedSettings().value(QStringLiteral("characterDelay"), 0).toInt(),
            rememberedSettings().value(QStringLiteral("lineDelay"), 0).toInt());
    };
    QMenu *characterDelay = delayChoice(QStringLiteral("Prodleva mezi znaky"),
        QStringLiteral("characterDelay"), {0, 1, 2, 5, 10, 20, 50}, Text4, pace);
    QMenu *lineDelay = delayChoice(QStringLiteral("Prodleva po řádku"), QStringLiteral("lineDelay"),
        {0, 10, 50, 100, 200, 500}, Text4, pace);
    pace();
    Text4->addActions({sendFileAction, breakAction, sendHex, characterDelay->menuAction(),
        lineDelay->menuAction()});
}

void Terminal::chooseFileToSend()
{
    const QString path
        = askFileName(this, QStringLiteral("Odeslat soubor"), QDir::currentPath(), FileUse::Read);
    if (!path.isEmpty())
        sendFile(path);
}

// The file's bytes as they are: no code page, no change of line breaks.
void Terminal::sendFile(const QString &path)
{
    const QString failure = outgoing->sendFile(path);
    if (!failure.isEmpty()) {
        showMessageBox(this, QStringLiteral("Soubor neodeslán"),
            QStringLiteral("Soubor %1 nelze číst: %2.").arg(path, failure));
        return;
    }
    withdrawRefusal();
    startOutgoing();
}

// The status line counts what remains from now on, and shows the port's
// state again once the send is done.
void Terminal::startOutgoing()
{
    if (!stopSending->isEnabled())
        sendingMessage = Text2->showMessage(sendingProgress());
    stopSending->setEnabled(true);
    followOutgoing();
}

QString Terminal::sendingProgress()
{
    return Text1->text()
        + QStringLiteral(" : ODESÍLÁ SE – zbývá %1 B").arg(czechByteCount(unsentOutput()));
}

// On every tick, while a file or paced send goes and no port command waits.
void Terminal::followOutgoing()
{
    if (stopSending->isEnabled() && outgoing->isSending())
        Text2->updateMessage(sendingMessage, sendingProgress());
}

void Terminal::stopOutgoing()
{
    const qint64 notSent = outgoing->stop();
    outgoingStopped(QStringLiteral(" – neodesláno %1 B").arg(czechByteCount(notSent)));
}

// A send ended by the port closing or going away: the port's status line
// says what did not go out, and Escape has nothing left to stop.
qint64 Terminal::cutOutgoing()
{
    stopSending->setEnabled(false);
    return outgoing->stop();
}

void Terminal::outgoingStopped(const QString &why)
{
    if (!stopSending->isEnabled())
        return;
    stopSending->setEnabled(false);
    if (why.isEmpty())
        Text2->clearMessage(sendingMessage);
    else
        Text2->showMessage(Text2->portState() + why);
}

// The line is held in break for a quarter of a second, which a router's
// console or a boot loader waits for; the status line says so meanwhile.
void Terminal::sendBreak()
{
    line.setBreak(true);
    const int holding
        = Text2->showMessage(Text1->text() + QStringLiteral(" : BREAK %1 ms").arg(breakMs));
    QTimer::singleShot(breakMs, Qt::PreciseTimer, this, [this, holding] {
        line.setBreak(false);
        Text2->clearMessage(holding);
    });
}
