// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How screen readers and magnifiers read the receive box: Qt's accessible
// text interface over the received text as it shows, a line break read as
// "\n" and control characters as their pictures. Each
// call reads the stored bytes it needs and costs what it returns; character
// rectangles and the offset at a point let a magnifier follow the caret.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessibility factory for ReceiveView.
QAccessibleInterface *accessibleReceiveView(const QString &className, QObject *object);
