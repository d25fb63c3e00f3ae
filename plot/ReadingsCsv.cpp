// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReadingsCsv.h"

#include "ReadingSummary.h"

#include <QDateTime>
#include <QIODevice>

namespace {

// A name with a semicolon, quote or line break is quoted.
QString field(const QString &text)
{
    // Quotes inside are doubled, as CSV reads them: a"b becomes "a""b".
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

bool writeReadingsCsv(const ReadingSummary &summary, const ReceivedText &text, qsizetype from,
    qsizetype to, QIODevice &out)
{
    QStringList header{QStringLiteral("čas")};
    for (const QString &name : summary.names())
        header << field(name);
    // The header is written with a UTF-8 byte-order mark. written records whether the device took
    // any of it.
    bool written = out.write("\xEF\xBB\xBF" + header.join(u';').toUtf8() + "\r\n") > 0;
    QByteArray rows;
    QStringList fields;
    summary.readRows(
        text, from, to, [&](qsizetype, qint64 time, const std::vector<ChannelValue> &values) {
            // The fields are cleared and sized for each row, so a channel with no value on this
            // row stays empty.
            fields.fill(QString(), summary.channelCount() + 1);
            fields[0] = QDateTime::fromMSecsSinceEpoch(time).toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            for (const ChannelValue &value : values)
                fields[value.channel + 1] = writtenNumber(value.value);
            rows += fields.join(u';').toUtf8() + "\r\n";
            // Rows are buffered and written once past 1 MiB. After a failed write the rest is
            // still written, but the result stays false.
            if (rows.size() > (1 << 20)) {
                written = written && out.write(rows) == rows.size();
                rows.clear();
            }
        });
    // The remaining buffer is written, possibly empty.
    return written && out.write(rows) == rows.size();
}
