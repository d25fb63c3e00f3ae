// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Transferring.h"

#include "StatusLine.h"
#include "port/PortControl.h"
#include "transfer/TransferVerdicts.h"
#include "widgets/MessageBox.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>

#include <cstring>

namespace {

// What may wait in the line for the device at a time: enough to keep a
// fast line busy between two turns of the event loop, little enough that a
// cancel goes out soon after it.
constexpr qint64 lineRoom = 64 << 10;
// How soon a full line is offered more.
constexpr int fullLinePauseMs = 10;
// How often the status line and the bar are brought up to date.
constexpr int progressEveryMs = 250;

const QString folderKey = QStringLiteral("receiveFolder");

const TransferProtocol &zmodem()
{
    for (const TransferProtocol &protocol : transferProtocols())
        if (protocol.name == QLatin1String("ZMODEM"))
            return protocol;
    Q_UNREACHABLE();
}

} // namespace

Transferring::Transferring(SerialLine &line, const PortControl &port, StatusLine *status,
    std::function<QString()> mode, QWidget *window)
    : QObject(window)
    , line(line)
    , port(port)
    , status(status)
    , mode(std::move(mode))
    , window(window)
    , sendChoice(std::make_unique<QMenu>(QStringLiteral("Odeslat soubor protokolem")))
    , receiveChoice(std::make_unique<QMenu>(QStringLiteral("Přijmout soubor")))
    , autoReceive(rememberedChoice(QStringLiteral("Přijímat ZMODEM samočinně"),
          QStringLiteral("receiveZmodemByItself"), true, this))
    , bar(new QProgressBar(window))
    , escape(new QShortcut(QKeySequence(Qt::Key_Escape), window))
    , due(new QTimer(this))
{
    for (const TransferProtocol &protocol : transferProtocols()) {
        startItems << sendChoice->addAction(
            protocol.name, this, [this, &protocol] { chooseFiles(protocol); });
        startItems << receiveChoice->addAction(
            protocol.name, this, [this, &protocol] { receive(protocol); });
    }
    receiveChoice->addSeparator();
    receiveChoice->addAction(
        QStringLiteral("Složka pro přijaté soubory…"), this, &Transferring::chooseFolder);
    receiveChoice->addAction(autoReceive);
    bar->setObjectName(QStringLiteral("transferProgress"));
    bar->setAccessibleName(QStringLiteral("Přenos souboru"));
    bar->setRange(0, 100);
    bar->hide();
    escape->setEnabled(false);
    connect(escape, &QShortcut::activated, this, &Transferring::cancel);
    due->setSingleShot(true);
    connect(due, &QTimer::timeout, this, &Transferring::pump);
    connect(&port, &PortControl::lost, this, &Transferring::lineLost);
    // Opening, closing or losing the port empties what the line had queued.
    connect(&port, &PortControl::stateChanged, this,
        [this](const QString &, PortControl::Verdict verdict) {
            if (verdict != PortControl::Verdict::Remarked)
                runs.clear();
        });
}

Transferring::~Transferring() = default;

// The working folder, where the saves go too, until the operator chooses
// another.
QString Transferring::receiveFolder() const
{
    return rememberedSettings().value(folderKey, QDir::currentPath()).toString();
}

void Transferring::chooseFolder()
{
    const QString folder = askFileName(
        window, QStringLiteral("Složka pro přijaté soubory"), receiveFolder(), FileUse::Folder);
    if (!folder.isEmpty())
        rememberedSettings().setValue(folderKey, folder);
}

void Transferring::chooseFiles(const TransferProtocol &protocol)
{
    const QString title = QStringLiteral("Odeslat soubor protokolem ") + protocol.name;
    QStringList paths = protocol.severalFiles
        ? askFileNames(window, title, QDir::currentPath())
        : QStringList{askFileName(window, title, QDir::currentPath(), FileUse::Read)};
    paths.removeAll(QString()); // the one file's dialog, given none
    if (!paths.isEmpty())
        send(protocol, paths);
}

void Transferring::send(const TransferProtocol &protocol, const QStringList &paths)
{
    start(protocol.sender(paths, limits));
    pump();
}

void Transferring::receive(const TransferProtocol &protocol)
{
    startReceive(protocol);
    pump();
}

void Transferring::startReceive(const TransferProtocol &protocol)
{
    if (start(protocol.receiver(ReceiveFolder(receiveFolder()), limits)))
        afterReceive = protocol.afterReceive;
}

// One transfer at a time, and only over an open port; answers whether it
// started.
bool Transferring::start(std::unique_ptr<Transfer> started)
{
    if (transfer)
        return false;
    if (!port.isOpen()) {
        status->showMessage(mode()
            + TransferVerdicts::notStarted(
                started->status().protocol, QStringLiteral("port není otevřen")));
        return false;
    }
    transfer = std::move(started);
    startedAt = shownAt = clock();
    message = status->showMessage(mode() + TransferVerdicts::progress(transfer->status(), 0));
    bar->setValue(0);
    showRunning(true);
    return true;
}

QByteArray Transferring::arrived(const QByteArray &piece)
{
    if (transfer) {
        queued(piece.size(), false);
        transfer->receive(piece, clock());
        pump();
        return QByteArray();
    }
    const QByteArray text = passOverLastWord(piece);
    if (autoReceive->isChecked())
        return offered(text);
    queued(text.size(), true);
    return text;
}

// A ZMODEM offer starts a receive, which takes the offer and what follows
// it; what came before it is text.
QByteArray Transferring::offered(const QByteArray &piece)
{
    const ZmodemOffer::Found offer = offers.feed(piece);
    if (offer.found)
        startReceive(zmodem());
    if (!transfer) {
        queued(piece.size(), true);
        return piece;
    }
    queued(offer.from, true);
    queued(piece.size() - offer.from, false);
    transfer->receive(offer.offer, clock());
    pump();
    return piece.first(offer.from);
}

// The device's last word of a receive that ended whole, as far as it
// comes before anything else.
QByteArray Transferring::passOverLastWord(const QByteArray &piece)
{
    qsizetype matched = 0;
    while (
        matched < piece.size() && matched < lastWord.size() && piece[matched] == lastWord[matched])
        ++matched;
    lastWord = matched < piece.size() ? QByteArray() : lastWord.sliced(matched);
    queued(matched, false);
    return piece.sliced(matched);
}

SerialLine::Taken Transferring::takeText(char *into, qsizetype room)
{
    SerialLine::Taken taken = line.takeReceived(into, room);
    taken.size = leaveOutTransferBytes(into, taken.size);
    if (taken.last == -1) // the line holds nothing more, of either
        runs.clear();
    return taken;
}

void Transferring::queued(qint64 size, bool text)
{
    if (size == 0)
        return;
    if (!runs.empty() && runs.back().text == text)
        runs.back().size += size;
    else
        runs.push_back({size, text});
}

// Leaves out the bytes a transfer took as they arrived, keeping the text
// in its order. Bytes beyond the runs were queued by the line before
// anyone heard them, as a test's line does: they are text.
qsizetype Transferring::leaveOutTransferBytes(char *into, qsizetype size)
{
    qsizetype kept = 0;
    qsizetype at = 0;
    while (at < size && !runs.empty()) {
        Run &run = runs.front();
        const qsizetype length = qsizetype(std::min<qint64>(run.size, size - at));
        if (run.text)
            std::memmove(into + kept, into + at, size_t(length));
        kept += run.text ? length : 0;
        at += length;
        run.size -= length;
        if (run.size == 0)
            runs.pop_front();
    }
    std::memmove(into + kept, into + at, size_t(size - at));
    return kept + size - at;
}

// The transfer's output goes out as the line has room, and it is asked
// again when the line has more room, when its wait runs out, or when the
// status line is due; once it has ended and handed out what its end owes
// the device, it is over.
void Transferring::pump()
{
    if (!transfer)
        return;
    const qint64 now = clock();
    const qint64 room = std::max<qint64>(0, lineRoom - line.unsentBytes());
    const QByteArray output = transfer->takeOutput(room, now);
    if (!output.isEmpty())
        line.SENDSTRING(output);
    noteEvents();
    // A line without room has not been asked for what the end owes yet.
    const bool ended = transfer->status().verdict != Transfer::Verdict::Running;
    if (ended && output.isEmpty() && room > 0)
        return finish();
    showProgress(now);
    const qint64 deadline = transfer->nextDeadline();
    if (ended || room == 0 || output.size() == room)
        due->start(fullLinePauseMs);
    else
        due->start(int(std::clamp<qint64>(
            deadline < 0 ? progressEveryMs : deadline - now, 0, progressEveryMs)));
}

void Transferring::noteEvents()
{
    const QString protocol = transfer->status().protocol;
    for (const Transfer::Event &event : transfer->takeEvents()) {
        if (event.kind == Transfer::Event::Kind::FileStarted)
            fileStartedAt = event.at;
        emit noted(TransferVerdicts::fileNote(protocol, event, fileStartedAt));
    }
}

// The bar and Escape while a transfer runs; the items that start one while
// none does.
void Transferring::showRunning(bool running)
{
    bar->setVisible(running);
    escape->setEnabled(running);
    for (QAction *item : std::as_const(startItems))
        item->setEnabled(!running);
}

void Transferring::showProgress(qint64 now)
{
    if (now - shownAt < progressEveryMs)
        return;
    shownAt = now;
    const Transfer::Status progress = transfer->status();
    status->updateMessage(message, mode() + TransferVerdicts::progress(progress, now - startedAt));
    bar->setValue(TransferVerdicts::percentDone(progress));
}

// The verdict stays in the status line until the port's state changes or
// another message comes.
void Transferring::finish()
{
    due->stop();
    const Transfer::Status ended = transfer->status();
    const qint64 elapsed = clock() - startedAt;
    transfer.reset();
    lastWord
        = ended.verdict == Transfer::Verdict::Done ? std::exchange(afterReceive, {}) : QByteArray();
    afterReceive.clear();
    offers = ZmodemOffer();
    showRunning(false);
    status->showMessage(mode() + TransferVerdicts::ended(ended, elapsed));
}

void Transferring::cancel()
{
    if (!transfer)
        return;
    transfer->cancel(clock());
    pump();
}

void Transferring::lineLost()
{
    if (!transfer)
        return;
    transfer->lineLost(clock());
    pump();
}
