// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SendBox.h"

#include "widgets/ContextMenu.h"

#include <QKeyEvent>
#include <QMimeData>

namespace {

// The local files a drop carries; none when it carries anything else.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

SendBox::SendBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

void SendBox::rememberSent(const QString &text)
{
    if (!text.isEmpty())
        sentTexts.remember(text);
}

void SendBox::keyPressEvent(QKeyEvent *event)
{
    const bool control = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (control && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        setPlainText(sentTexts.walk(event->key() == Qt::Key_Up ? 1 : -1, toPlainText()));
        moveCursor(QTextCursor::End);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SendBox::contextMenuEvent(QContextMenuEvent *event)
{
    showMenuWithActions(this, event);
}

void SendBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void SendBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void SendBox::dropEvent(QDropEvent *event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return QPlainTextEdit::dropEvent(event);
    event->acceptProposedAction();
    for (const QString &file : files)
        emit fileDropped(file);
}

QString SendBox::wholeText() const
{
    // The raw text: the plain-text view would turn no-break spaces into
    // blanks. Blocks end in paragraph separators; Shift+Enter makes a line
    // separator. Both are line breaks to the operator.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return text;
}
