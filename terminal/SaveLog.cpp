// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Appending a time-stamped record of both boxes to DATA.TXT in the current
// directory. The file is append-only and never held open between saves; a
// record is written whole or not at all (RecordWriter), while the window
// goes on (Saves).
#include "Terminal.h"

#include "Saves.h"
#include "SendBox.h"
#include "receive/ReceivedDocument.h"
#include "receive/RecordWriter.h"
#include "text/CodePage.h"

// The record holds both boxes as they are at the click; it is written once
// the saves and clears before it are done.
void Terminal::Command10_Click()
{
    saves->save(RecordWriter::head(timeOfDay(),
                    CodePages::encode(received->howRead().codePage, Text4->wholeText())),
        received->size());
}
