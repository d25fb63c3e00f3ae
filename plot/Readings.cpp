// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Readings.h"

#include <algorithm>
#include <charconv>

// A piece after one that ended a line starts a new line, and the escape state carries over between
// pieces. Bytes inside escape sequences are dropped. A control byte other than tab or ESC gives an
// empty run, so it is skipped without being kept.
bool PrintedLine::add(const ReceivedText::LinePiece &piece)
{
    if (ended)
        clear();
    const char *data = piece.data;
    const qsizetype size = piece.size;
    // Only the first piece that holds a byte sets the offset and time. A line of empty pieces
    // keeps -1, so add() returns false for it. A line of only escape bytes returns true with empty
    // text.
    if (lineOffset < 0 && size > 0) {
        lineOffset = piece.offset;
        lineArrival = piece.arrivedAt;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        switch (escape) {
        case Escape::None:
            break;
        case Escape::Start:
            // After ESC, '[' begins a CSI sequence, and ']', 'P', '_', '^' or 'X' begin a string
            // that ends at BEL or ESC backslash. Bytes 0x20–0x2F are intermediates. Any other byte
            // is the final byte of a two-byte escape and is dropped with it.
            escape = byte == '[' ? Escape::Sequence
                : (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X')
                ? Escape::String
                : (byte >= 0x20 && byte <= 0x2F) ? Escape::Intermediate
                                                 : Escape::None;
            continue;
        case Escape::Intermediate: // as ESC ( B chooses a character set
            if (byte >= 0x30 && byte <= 0x7E)
                escape = Escape::None;
            continue;
        case Escape::Sequence:
            if (byte >= 0x40 && byte <= 0x7E)
                escape = Escape::None;
            continue;
        case Escape::String:
            if (byte == 0x07)
                escape = Escape::None;
            else if (byte == 0x1B)
                escape = Escape::StringEscape;
            continue;
        case Escape::StringEscape:
            // ESC followed by anything but a backslash does not end the string, so reading goes
            // back into it.
            escape = byte == '\\' ? Escape::None : Escape::String;
            continue;
        }
        if (byte == 0x1B) {
            escape = Escape::Start;
            continue;
        }
        // a run of printable bytes goes in at once
        qsizetype end = i;
        while (end < size
            && ((uchar(data[end]) >= 0x20 && uchar(data[end]) != 0x7F && uchar(data[end]) != 0x1B)
                || data[end] == '\t'))
            ++end;
        // A line that came whole in one piece and fits is viewed where it lies, with no copy. For
        // example, a piece "12;34" that ends its line gives inPlace over those 5 bytes.
        if (kept.isEmpty() && piece.ends && end == size && end - i <= longestLine) {
            inPlace = QByteArrayView(data + i, end - i); // read where it lies
            break;
        }
        // At most longestLine + 1 bytes are kept. For example, a 5000-byte line keeps 4097, so
        // whole() can tell a cut line from one of exactly 4096.
        if (kept.size() <= longestLine)
            kept.append(data + i, std::min(end - i, longestLine + 1 - kept.size()));
        // The loop's ++i then lands on the byte after the run. With an empty run, max keeps i, so
        // just the control byte is passed over.
        i = std::max(i, end - 1);
    }
    ended = piece.ends;
    return ended && lineOffset >= 0;
}

// With no format given, to_chars writes the shortest form that reads back to the same value. If it
// fails, the result is empty. For example, 12.5 becomes "12,5".
QString writtenNumber(double value)
{
    char written[32];
    const auto [end, error] = std::to_chars(written, written + sizeof written, value);
    QString number = QString::fromLatin1(written, error == std::errc() ? end - written : 0);
    return number.replace(u'.', u',');
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Only spaces and tabs are stripped, from both ends.
QByteArrayView trimmed(QByteArrayView field)
{
    while (!field.isEmpty() && isSpace(field.front()))
        field = field.sliced(1);
    while (!field.isEmpty() && isSpace(field.back()))
        field.chop(1);
    return field;
}

bool holdsDigit(QByteArrayView field)
{
    return std::any_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A word of a line of names: a letter, no digit, and no pair's mark.
bool isWord(QByteArrayView field)
{
    // Bytes of 0x80 and above count as letters, so UTF-8 names qualify as words.
    const bool letter = std::any_of(field.begin(), field.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || uchar(c) >= 0x80;
    });
    return letter && !holdsDigit(field) && !field.contains(':') && !field.contains('=');
}

// Where a pair's name ends: its first '=', or else its last ':'.
qsizetype pairMark(QByteArrayView field)
{
    const qsizetype equals = field.indexOf('=');
    // For example, "temp:C:4" splits at its last ':' into the name "temp:C" and the value "4".
    return equals >= 0 ? equals : field.lastIndexOf(':');
}

QString nameOf(QByteArrayView name)
{
    // simplified() collapses inner runs of whitespace, so "Outside   temp" and "Outside temp" name
    // one channel.
    return QString::fromUtf8(trimmed(name)).simplified();
}

// A field of a line: a number at a place, a named number, or a word.
struct Field {
    // Empty is a field with nothing between separators. Other is anything that makes the whole
    // line no reading.
    enum Kind { Number, Pair, Word, Empty, Other } kind;
    QByteArrayView name; // as the line writes it: nameOf() reads it
    double value = 0;
};

} // namespace

bool ReadingLines::readNumber(QByteArrayView field, bool decimalComma, double &value)
{
    field = trimmed(field);
    // Most fields are plain numbers that from_chars reads whole; one whose
    // first byte after a minus is a digit or a point cannot be "inf" or
    // "nan".
    const qsizetype first = field.startsWith('-') ? 1 : 0;
    // The fast path covers plain numbers. Anything it rejects, such as "1,5" or "+3", falls
    // through to the checked copy below.
    if (field.size() > first
        && ((field[first] >= '0' && field[first] <= '9') || field[first] == '.')) {
        const char *end = field.data() + field.size();
        const auto [past, error] = std::from_chars(field.data(), end, value);
        if (error == std::errc() && past == end)
            return true;
    }
    // from_chars takes no leading '+', so it is stripped here.
    if (field.startsWith('+'))
        field = field.sliced(1);
    // The length limit keeps the copy within number[].
    if (field.isEmpty() || field.size() > 64)
        return false;
    char number[65];
    qsizetype digits = 0;
    bool point = false;
    bool exponent = false;
    // Only digits, one point before any exponent, one 'e' after a digit, and signs at the start or
    // after 'e' pass. So "inf", "nan" and hex never read as numbers. With decimalComma, "12,5" is
    // copied as "12.5".
    for (qsizetype i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == ',' && decimalComma)
            c = '.';
        if (c >= '0' && c <= '9') {
            digits += exponent ? 0 : 1;
        } else if (c == '.') {
            if (point || exponent)
                return false;
            point = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent || digits == 0)
                return false;
            exponent = true;
        } else if (c == '-' || c == '+') {
            if (i != 0 && !(field[i - 1] == 'e' || field[i - 1] == 'E'))
                return false;
        } else {
            return false;
        }
        number[i] = c;
    }
    // A digit before any exponent is required, so "." or "-" alone is no number.
    if (digits == 0)
        return false;
    const char *end = number + field.size();
    const auto [past, error] = std::from_chars(number, end, value);
    return error == std::errc() && past == end;
}

// A name already known gives its channel; a new one is appended. Past mostChannels (256) the
// result is -1, and read() then treats the line as Other.
int ReadingLines::channelNamed(const QString &name)
{
    const auto found = byName.constFind(name);
    if (found != byName.cend())
        return *found;
    if (names.size() >= mostChannels)
        return -1;
    byName.insert(name, int(names.size()));
    names.append(name);
    return int(names.size() - 1);
}

int ReadingLines::channelAt(int position)
{
    // A stored -1, which comes from a full channel list, is asked again on the next call.
    if (size_t(position) < byPosition.size() && byPosition[size_t(position)] >= 0)
        return byPosition[size_t(position)];
    // With no name for the place, the channel is named by its 1-based position: place 0 gives "1".
    // A place name equal to a pair's name shares that channel.
    const int channel = channelNamed(
        position < positional.size() ? positional[position] : QString::number(position + 1));
    if (size_t(position) >= byPosition.size())
        byPosition.resize(size_t(position) + 1, -1);
    byPosition[size_t(position)] = channel;
    return channel;
}

namespace {

// The whole field is tried as a number first, then as a pair split at pairMark(), then as a word.
// For example, "temp=21,5" with decimalComma gives a Pair "temp" of 21.5.
Field fieldOf(QByteArrayView text, bool decimalComma)
{
    text = trimmed(text);
    Field field{Field::Empty, {}, 0};
    if (text.isEmpty())
        return field;
    if (ReadingLines::readNumber(text, decimalComma, field.value)) {
        field.kind = Field::Number;
        return field;
    }
    const qsizetype mark = pairMark(text);
    // mark > 0 keeps "=5" from being a pair. A name of only spaces makes the field Other.
    if (mark > 0 && ReadingLines::readNumber(text.sliced(mark + 1), decimalComma, field.value)) {
        field.name = text.first(mark);
        field.kind = trimmed(field.name).isEmpty() ? Field::Other : Field::Pair;
        return field;
    }
    field.kind = isWord(text) ? Field::Word : Field::Other;
    if (field.kind == Field::Word)
        field.name = text;
    return field;
}

// Fields between spaces: words before a name's mark join into the name
// ("Outside temp: 12.5"), and a mark alone at a word's end takes the
// next word as its value.
void spacedFields(QByteArrayView line, std::vector<Field> &fields)
{
    std::vector<QByteArrayView> words;
    for (qsizetype at = 0; at < line.size();) {
        while (at < line.size() && isSpace(line[at]))
            ++at;
        qsizetype end = at;
        while (end < line.size() && !isSpace(line[end]))
            ++end;
        if (end > at)
            words.push_back(line.sliced(at, end - at));
        at = end;
    }
    // pending is one view from the first pending word's start to the last one's end, spaces
    // included. A joined name therefore keeps the line's own spacing until nameOf() simplifies it.
    QByteArrayView pending; // words that may begin a name
    const auto flushPending = [&] {
        if (pending.isEmpty())
            return;
        // Words that never reached a mark become Word fields, one each, re-split on the spaces
        // inside the view.
        for (qsizetype at = 0; at < pending.size();) { // each pending word a field of its own
            qsizetype end = at;
            while (end < pending.size() && !isSpace(pending[end]))
                ++end;
            if (end > at)
                fields.push_back(fieldOf(pending.sliced(at, end - at), false));
            at = end + 1;
        }
        pending = {};
    };
    const auto extend = [&](QByteArrayView word) {
        pending = pending.isEmpty()
            ? word
            : QByteArrayView(pending.data(), word.data() + word.size() - pending.data());
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const QByteArrayView word = words[i];
        // A lone ":" is no mark. In "Outside temp: 12.5", "Outside" waits in pending, and "temp:"
        // followed by a number makes the Pair "Outside temp" of 12.5; the value word is skipped.
        // In "status: ok" the word "status:" falls to fieldOf(), is Other, and the whole line is
        // no reading.
        const bool markAtEnd = word.size() > 1 && (word.back() == ':' || word.back() == '=');
        double value = 0;
        if (markAtEnd && i + 1 < words.size()
            && ReadingLines::readNumber(words[i + 1], false, value)) {
            extend(word.first(word.size() - 1));
            fields.push_back({Field::Pair, pending, value});
            pending = {};
            ++i;
            continue;
        }
        const Field field = fieldOf(word, false);
        if (field.kind == Field::Pair) {
            // A word that holds a pair, as "temp=5", takes the pending words before it into its
            // name.
            extend(word.first(pairMark(word)));
            fields.push_back({Field::Pair, pending, field.value});
            pending = {};
        } else if (field.kind == Field::Word) {
            extend(word);
        } else {
            // A number, empty or other field ends the pending words, which go out as words. So "a
            // b 5" gives two words and a number, which read() calls Other.
            flushPending();
            fields.push_back(field);
        }
    }
    flushPending();
}

// The fields of a line, in a vector kept for the next line.
const std::vector<Field> &fieldsOf(QByteArrayView line)
{
    // The separator is chosen by priority, not by position in the line. "1,5;2" splits at ';' with
    // a decimal comma, giving 1.5 and 2. "1.5,2" splits at ',' with a decimal point.
    const char separator = line.contains(';') ? ';'
        : line.contains('\t')                 ? '\t'
        : line.contains(',')                  ? ','
                                              : ' ';
    // The vector is reused on each call on this thread. The reference and the names, which view
    // into the line, hold only until the next call.
    static thread_local std::vector<Field> fields;
    fields.clear();
    if (separator == ' ') {
        spacedFields(line, fields);
        return fields;
    }
    const bool decimalComma = separator != ',';
    // at <= size lets a trailing separator give a final Empty field. "1;;3" gives Number, Empty,
    // Number.
    for (qsizetype at = 0; at <= line.size();) {
        qsizetype end = line.indexOf(separator, at);
        if (end < 0)
            end = line.size();
        fields.push_back(fieldOf(line.sliced(at, end - at), decimalComma));
        at = end + 1;
    }
    return fields;
}

} // namespace

ReadingLines::Kind ReadingLines::read(QByteArrayView line, std::vector<ChannelValue> &values)
{
    values.clear();
    const std::vector<Field> &fields = fieldsOf(line);
    int numbers = 0, words = 0;
    for (const Field &field : fields) {
        // A single Other field makes the whole line Other.
        if (field.kind == Field::Other)
            return Kind::Other;
        numbers += field.kind == Field::Number || field.kind == Field::Pair;
        words += field.kind == Field::Word;
    }
    if (numbers == 0 && words == 0)
        return Kind::Empty;
    if (numbers == 0) {
        // A line of names replaces the names by position and drops the cached places. Channels
        // already made stay, so a name seen again continues its channel.
        positional.clear();
        byPosition.clear();
        for (const Field &field : fields)
            if (field.kind == Field::Word)
                positional.append(nameOf(field.name));
        return Kind::Names;
    }
    if (words > 0)
        return Kind::Other;
    int position = 0;
    for (const Field &field : fields) {
        // An empty field holds its place, so in "1;;3" the 3 goes to place 2.
        if (field.kind == Field::Empty) {
            ++position;
            continue;
        }
        // Pairs also take a place. In "5;b=6;7", the 7 is at place 2 and goes to the channel for
        // that place.
        const int channel
            = field.kind == Field::Pair ? channelNamed(nameOf(field.name)) : channelAt(position);
        ++position;
        if (channel < 0) {
            // Values gathered so far are dropped when the channel list is full.
            values.clear();
            return Kind::Other;
        }
        const auto same = std::find_if(values.begin(), values.end(),
            [channel](const ChannelValue &reading) { return reading.channel == channel; });
        // A channel given twice keeps the later value.
        if (same != values.end())
            same->value = field.value;
        else
            values.push_back({channel, field.value});
    }
    return Kind::Reading;
}
