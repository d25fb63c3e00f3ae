// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The mode string box (Text1), with help for the mode string.
//
// While the operator types, it offers the ports present (with what they
// are) and the last 20 mode strings that opened a port, newest first,
// remembered between runs; Up and Down walk those mode strings when no list
// is open. Ports are listed once each time the operator starts typing in
// the box, never on a timer: listing may ask the devices.
//
// The list behaves as a browser's address bar does, not as a popup menu:
// it takes neither the mouse nor the keyboard for itself, so a click
// anywhere else closes it and does what it does without it, while typing,
// Up/Down, Enter and Escape in the box work the list. A list whose only
// row is what the box already holds is not shown.
#pragma once

#include "serial/PortList.h"
#include "widgets/Remembered.h"

#include <QLineEdit>

#include <functional>

class QStandardItemModel;

class ModeBox : public QLineEdit {
    Q_OBJECT

public:
    explicit ModeBox(const QString &text = QString(), QWidget *parent = nullptr);

    // A mode string that opened a port, to offer first from now on.
    void rememberOpened(const QString &mode);

    // The ports offered.
    std::function<QList<PortInfo>()> listPorts = &presentPorts;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillChoices();
    bool showsList() const;
    void hideNeedlessList();

    QStandardItemModel *choices;
    bool choicesStale = true;
    RememberedInSettings openedModes{QStringLiteral("openedModes"), 20};
    bool keyFromList = false; // a key the list handed back to the box
};
