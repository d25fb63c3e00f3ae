// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A script: the steps the terminal types and waits for in the operator's
// place, read from plain text (UTF-8, a step a line, "#" starts a comment).
//
//   send "TEXT"          the text, escapes \r \n \t \\ \" \xHH, nothing added
//   sendsecret "TEXT"    the same, kept out of recordings (a password)
//   sendhex 1B 5B 32 4A  bytes written as hex
//   expect "TEXT" [timeout DURATION] [else LABEL]
//   expect /REGEX/flags [timeout DURATION] [else LABEL]   flags i, s, m, x
//   label NAME, goto NAME, wait DURATION, dtr on|off, rts on|off,
//   break [DURATION], mark "TEXT", exit CODE (0 to 255)
//   encoding windows-1250|utf-8|iso-8859-2|cp852   for the lines after it
//   pace CHAR_MS [LINE_MS]                          for the sends after it
//
// A DURATION is 500ms, 2s or a number of seconds (1.5). The whole text is
// read before anything runs: a script with one wrong line is refused whole,
// naming the line and the reason in Czech, so no port is touched by half a
// script. What a step sends is encoded here, in the code page in force at
// its line; an expect keeps that code page to read what arrives in.
#pragma once

#include "text/CodePage.h"
#include "text/DecodedText.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

struct ScriptStep {
    enum class Kind { Send, Expect, Label, Goto, Wait, Dtr, Rts, Break, Mark, Exit };

    Kind kind = Kind::Send;
    int line = 0; // in the script's text, from 1
    QString source; // the line as written, without its comment
    QByteArray bytes; // what Send sends
    QString text; // Expect's text, Mark's text, Label's and Goto's name
    QRegularExpression pattern; // Expect with a pattern, when valid
    CodePage codePage = CodePage::Windows1250; // what Expect reads arrivals in
    int ms = 0; // Expect's timeout, Wait's and Break's length
    QString elseLabel; // where a timed-out Expect goes; empty: the script fails
    int gotoStep = -1; // Goto's and a timed-out Expect's step
    bool on = false; // Dtr, Rts
    int exitCode = 0;
    // Send's text is a secret: its source and a recording show it hidden.
    bool secret = false;
    // Send's pace when a pace line came before it; none: the host's own.
    std::optional<std::pair<int, int>> pace;
};

struct Script {
    QList<ScriptStep> steps;
    // Czech; empty when the whole text was understood.
    QString refusal;
    int refusedLine = 0;
};

namespace Scripts {

constexpr int defaultExpectMs = 10'000;
constexpr int defaultBreakMs = 250;
// What a recording shows of a secret's text.
constexpr char hiddenSecret[] = "******";
Script parse(const QByteArray &text);
// A text with the escapes of a quoted one (its quotes taken as they are),
// in the code page; empty with the reason when it cannot be.
QByteArray bytesOf(const QString &text, CodePage page, QString &refusal);

// What a look for a pattern found in bytes that keep arriving, as offsets
// among them.
struct PatternLook {
    qint64 end = -1; // the first match's end; -1 for none yet
    qint64 settled = 0; // no match begins before this byte, whatever arrives
    bool tooCostly = false; // the engine gave up
};
// Looks in the text from the byte `from` on, where an earlier look said no
// match can begin before it, so that each look retries only what can still
// match; the text's start is where the pattern's ^ holds.
PatternLook lookFor(const QRegularExpression &pattern, DecodedText::Piece text, qint64 from);

} // namespace Scripts
