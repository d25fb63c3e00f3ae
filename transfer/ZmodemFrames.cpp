// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ZmodemFrames.h"

#include "Crc.h"

namespace Zmodem {

namespace {

    // The form letters that follow a header's ZPAD ZDLE, and the two letters that unescape() turns
    // into 0x7f and 0xff.
    constexpr char zbin = 'A', zhex = 'B', zbin32 = 'C';
    constexpr char zrub0 = 'l', zrub1 = 'm';
    // One type byte, four bytes and a two-byte CRC make seven bytes, two hex digits each: 7 × 2 =
    // 14.
    constexpr qsizetype hexDigits = 14; // type, four bytes, CRC

    // Bit 7 is masked off, so 0x91 and 0x93 are dropped just as XON and XOFF are.
    bool isFlowControl(char byte)
    {
        const char low = char(byte & 0x7f);
        return low == 0x11 || low == 0x13;
    }

    // Masking with 0x7f means 0x90, 0x91, 0x93 and 0x98 are escaped too.
    bool alwaysEscaped(quint8 byte)
    {
        switch (byte & 0x7f) {
        case 0x10: // DLE
        case 0x11: // XON
        case 0x13: // XOFF
        case 0x18: // ZDLE
            return true;
        default:
            return false;
        }
    }

    // Both letter cases are accepted; -1 marks any other byte, and hex() reports a bad header for
    // it.
    int hexValue(char digit)
    {
        if (digit >= '0' && digit <= '9')
            return digit - '0';
        if (digit >= 'a' && digit <= 'f')
            return digit - 'a' + 10;
        if (digit >= 'A' && digit <= 'F')
            return digit - 'A' + 10;
        return -1;
    }

    // The five bytes both CRCs cover: the type, then ZP0..ZP3 as stored.
    QByteArray headerBytes(const Header &header)
    {
        QByteArray bytes(1, char(header.type));
        for (const quint8 byte : header.bytes)
            bytes += char(byte);
        return bytes;
    }

    bool carriesSubpackets(quint8 type)
    {
        return type == ZDATA || type == ZFILE || type == ZSINIT || type == ZCOMMAND;
    }

    // bytes[0] is the least significant byte, so 78 56 34 12 reads as 0x12345678; the caller must
    // pass at least four bytes.
    quint32 littleEndian32(QByteArrayView bytes)
    {
        quint32 value = 0;
        for (int index = 3; index >= 0; --index)
            value = (value << 8) | quint8(bytes[index]);
        return value;
    }

    // The CRC runs over the data and then the closing byte, as Encoder::subpacket computes it. A
    // 32-bit CRC is read least significant byte first and a 16-bit one high byte first, matching
    // appendCrc32 and appendCrc16. data() calls this only once crc holds 4 or 2 bytes.
    bool crcMatches(QByteArrayView data, End end, QByteArrayView crc, bool crc32)
    {
        const char closing = char(end);
        if (crc32) {
            const quint32 value = Crc::crc32(QByteArrayView(&closing, 1), Crc::crc32(data));
            quint32 sent = 0;
            for (int index = 3; index >= 0; --index)
                sent = (sent << 8) | quint8(crc[index]);
            return value == sent;
        }
        const quint16 value = Crc::crc16(QByteArrayView(&closing, 1), Crc::crc16(data));
        return value == ((quint8(crc[0]) << 8) | quint8(crc[1]));
    }

} // namespace

// Eight CANs, more than the five in a row that Decoder::feed needs to report a cancel.
QByteArray cancelSequence()
{
    return QByteArray(8, 0x18) + QByteArray(8, '\b');
}

// The position goes least significant byte first, and only its low 32 bits are kept: 0x01020304
// gives bytes 04 03 02 01.
Header Header::at(quint8 type, qint64 position)
{
    Header header;
    header.type = type;
    for (int index = 0; index < 4; ++index)
        header.bytes[index] = quint8(position >> (8 * index));
    return header;
}

// ZF0 is stored last and ZF1 before it; ZF2 and ZF3 stay zero.
Header Header::withFlags(quint8 type, quint8 zf0, quint8 zf1)
{
    Header header;
    header.type = type;
    header.bytes[3] = zf0;
    header.bytes[2] = zf1;
    return header;
}

// This reverses at(). The result lies in 0..2^32-1 and is never negative.
qint64 Header::position() const
{
    return qint64(bytes[0]) | qint64(bytes[1]) << 8 | qint64(bytes[2]) << 16
        | qint64(bytes[3]) << 24;
}

// This affects only bytes that append() escapes later on.
void Encoder::setEscapeControls(bool on)
{
    controls = on;
}

// No escaping is applied. toHex gives lowercase digits, and the CRC's high byte is written first.
QByteArray Encoder::hexHeader(const Header &header)
{
    const QByteArray bytes = headerBytes(header);
    const quint16 crc = Crc::crc16(bytes);
    QByteArray out = QByteArray("**") + zdle + zhex + bytes.toHex()
        + QByteArray(1, char(crc >> 8)).toHex() + QByteArray(1, char(crc)).toHex() + "\r\n";
    if (header.type != ZACK && header.type != ZFIN)
        out += xon;
    // The next escaped byte follows this one on the line, so the '@' CR rule in append() looks at
    // the right byte.
    previous = out.back();
    return out;
}

// The CRC is computed over the unescaped bytes, then escaped with them through append().
QByteArray Encoder::binaryHeader(const Header &header, bool crc32)
{
    const QByteArray bytes = headerBytes(header);
    QByteArray out = QByteArray(1, zpad) + zdle + (crc32 ? zbin32 : zbin);
    append(out, bytes);
    if (crc32)
        appendCrc32(out, Crc::crc32(bytes));
    else
        appendCrc16(out, Crc::crc16(bytes));
    return out;
}

QByteArray Encoder::subpacket(QByteArrayView data, End end, bool crc32)
{
    QByteArray out;
    // The room reserved is a guess of one escape per 16 bytes plus space for the end and the CRC;
    // the array grows if more are needed.
    out.reserve(data.size() + data.size() / 16 + 16);
    append(out, data);
    const char closing = char(end);
    out += zdle;
    out += closing;
    if (crc32)
        appendCrc32(out, Crc::crc32(QByteArrayView(&closing, 1), Crc::crc32(data)));
    else
        appendCrc16(out, Crc::crc16(QByteArrayView(&closing, 1), Crc::crc16(data)));
    // The frame ends and the sender waits: a receiver stopped by XOFF may go on.
    if (end == ZCRCW) {
        out += xon;
        // The CRC's last byte is no longer the line's last byte, so a CR that starts the next
        // output is judged against XON.
        previous = xon;
    }
    return out;
}

// A byte is escaped in three cases: it is always escaped; escaping of controls is on and bits 5
// and 6 are clear (0x00–0x1f, 0x80–0x9f); or it is CR with or without bit 7 right after '@'. An
// escaped byte goes out as ZDLE and the byte XOR 0x40, so 0x0d becomes ZDLE 'M' and 0x18 becomes
// ZDLE 'X'. previous always holds the last byte actually put on the line.
void Encoder::append(QByteArray &out, QByteArrayView bytes)
{
    for (const char byte : bytes) {
        const quint8 value = quint8(byte);
        const bool escape = alwaysEscaped(value) || (controls && (value & 0x60) == 0)
            || ((value & 0x7f) == '\r' && (previous & 0x7f) == '@');
        if (escape) {
            out += zdle;
            previous = char(value ^ 0x40);
        } else {
            previous = byte;
        }
        out += previous;
    }
}

void Encoder::appendCrc16(QByteArray &out, quint16 crc)
{
    // The high byte goes first. The CRC bytes pass through append(), so they are escaped like
    // data.
    const char bytes[] = {char(crc >> 8), char(crc)};
    append(out, QByteArrayView(bytes, 2));
}

void Encoder::appendCrc32(QByteArray &out, quint32 crc)
{
    // The least significant byte goes first, the order crcMatches and binary() read.
    const char bytes[] = {char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)};
    append(out, QByteArrayView(bytes, 4));
}

// Flow-control bytes are dropped before anything else, even between a ZDLE and the byte it
// escapes. Escaping turns ZDLE into ZDLE 'X', so two ZDLEs in a row never come from escaping. A
// run of five ends whatever frame was being read and returns to hunting. The first four are still
// passed to take().
QList<Frame> Decoder::feed(QByteArrayView bytes)
{
    QList<Frame> out;
    for (const char byte : bytes) {
        if (isFlowControl(byte))
            continue;
        cans = byte == zdle ? cans + 1 : 0;
        if (cans == 5) {
            cans = 0;
            state = State::Hunt;
            out.append(Frame{Frame::Kind::Cancel, {}, false, {}, ZCRCE});
            continue;
        }
        take(byte, out);
    }
    return out;
}

void Decoder::huntHeader()
{
    state = State::Hunt;
}

void Decoder::take(char byte, QList<Frame> &out)
{
    switch (state) {
    case State::Hunt:
    case State::Pad:
    case State::Intro:
        hunt(byte);
        break;
    case State::Hex:
        hex(byte, out);
        break;
    // Any number of CRs are skipped, and at most one LF. The first other byte already belongs to
    // the first subpacket.
    case State::HexEnd:
        // CR and LF after a hex header whose subpackets follow.
        if ((byte & 0x7f) == '\r')
            break;
        state = State::Data;
        if ((byte & 0x7f) != '\n')
            data(byte, out);
        break;
    case State::Binary:
        binary(byte, out);
        break;
    case State::Data:
    case State::DataCrc:
        data(byte, out);
        break;
    }
}

// A ZPAD at any point, even after the ZDLE, starts the opening again, so "*" and "**" both lead
// in. A ZDLE counts only right after a pad. Any other byte is silently skipped as the noise
// between frames.
void Decoder::hunt(char byte)
{
    if (byte == zpad) {
        state = State::Pad;
        return;
    }
    if (state == State::Pad && byte == zdle) {
        state = State::Intro;
        return;
    }
    const bool intro = state == State::Intro;
    state = State::Hunt;
    if (!intro || (byte != zbin && byte != zhex && byte != zbin32))
        return;
    // Nothing from an abandoned frame, neither bytes nor a pending ZDLE, carries into this header.
    body.clear();
    escaped = false;
    binaryCrc32 = byte == zbin32;
    state = byte == zhex ? State::Hex : State::Binary;
}

// A byte that is not a hex digit ends the header as bad. Once 14 digits have come, the seven bytes
// are checked by running the 16-bit CRC over all of them, their own CRC included, which gives zero
// when they agree.
void Decoder::hex(char byte, QList<Frame> &out)
{
    if (hexValue(byte) < 0) {
        state = State::Hunt;
        out.append(Frame{Frame::Kind::BadHeader, {}, false, {}, ZCRCE});
        return;
    }
    body += byte;
    if (body.size() < hexDigits)
        return;
    body = QByteArray::fromHex(body);
    binaryCrc32 = false;
    headerDone(Crc::crc16(body) == 0, out);
    // headerDone chose Data for a header with subpackets. HexEnd comes first so that the CR LF
    // after the digits is not taken as data.
    if (state == State::Data)
        state = State::HexEnd;
}

// A ZDLE followed by a subpacket end or a nonsense byte gives a negative value and a bad header. A
// header is complete at 7 bytes, or at 9 with a 32-bit CRC.
void Decoder::binary(char byte, QList<Frame> &out)
{
    const int value = decoded(byte);
    if (value == awaitingEscaped)
        return;
    if (value < 0) {
        state = State::Hunt;
        out.append(Frame{Frame::Kind::BadHeader, {}, false, {}, ZCRCE});
        return;
    }
    body += char(value);
    if (body.size() < (binaryCrc32 ? 9 : 7))
        return;
    if (binaryCrc32) {
        const QByteArrayView bytes(body);
        // The 32-bit CRC is compared by value over the first five bytes; the 16-bit one is checked
        // by its zero residue.
        headerDone(Crc::crc32(bytes.first(5)) == littleEndian32(bytes.sliced(5)), out);
    } else {
        headerDone(Crc::crc16(body) == 0, out);
    }
}

// A hex header has cleared binaryCrc32 first, so its subpackets use 16-bit CRCs. A binary header's
// form letter sets the width for its frame's subpackets.
void Decoder::headerDone(bool crcGood, QList<Frame> &out)
{
    state = State::Hunt;
    if (!crcGood) {
        out.append(Frame{Frame::Kind::BadHeader, {}, false, {}, ZCRCE});
        return;
    }
    Frame frame{Frame::Kind::Header, {}, binaryCrc32, {}, ZCRCE};
    frame.header.type = quint8(body[0]);
    for (int index = 0; index < 4; ++index)
        frame.header.bytes[index] = quint8(body[index + 1]);
    out.append(frame);
    if (carriesSubpackets(frame.header.type)) {
        dataCrc32 = binaryCrc32;
        body.clear();
        crc.clear();
        escaped = false;
        state = State::Data;
    }
}

// In Data, ZDLE and an end letter record the end, and the raw letter is kept. In DataCrc the CRC
// bytes are themselves unescaped, and an end letter there counts as damage. A subpacket that would
// grow past longestSubpacket (8192 bytes) is bad too. Either failure returns to Hunt, so the rest
// of the frame is skipped until the next header.
void Decoder::data(char byte, QList<Frame> &out)
{
    const int value = decoded(byte);
    if (value == awaitingEscaped)
        return;
    if (value == -1 && state == State::Data) {
        end = End(byte);
        state = State::DataCrc;
        return;
    }
    if (value < 0 || (state == State::Data && body.size() >= longestSubpacket)) {
        state = State::Hunt;
        out.append(Frame{Frame::Kind::BadSubpacket, {}, false, {}, ZCRCE});
        return;
    }
    if (state == State::Data) {
        body += char(value);
        return;
    }
    crc += char(value);
    if (crc.size() == (dataCrc32 ? 4 : 2))
        subpacketDone(out);
}

// A plain byte gives 0..255. A ZDLE gives awaitingEscaped, and the byte after it gives
// unescape()'s result.
int Decoder::decoded(char byte)
{
    if (escaped) {
        escaped = false;
        return unescape(byte);
    }
    if (byte != zdle)
        return quint8(byte);
    escaped = true;
    return awaitingEscaped;
}

// Besides the four end letters and the two rubout letters, only bytes with bit 6 set and bit 5
// clear (0x40–0x5f, 0xc0–0xdf) are accepted. They are flipped back, so 'X' (0x58) gives 0x18.
// Anything else gives -2.
int Decoder::unescape(char byte)
{
    switch (byte) {
    case ZCRCE:
    case ZCRCG:
    case ZCRCQ:
    case ZCRCW:
        return -1;
    case zrub0:
        return 0x7f;
    case zrub1:
        return 0xff;
    default:
        return (byte & 0x60) == 0x40 ? quint8(byte ^ 0x40) : -2;
    }
}

// A good subpacket hands over its data and leaves body empty; a bad one carries none. Only a good
// ZCRCG or ZCRCQ stays in Data for the next subpacket. ZCRCE, ZCRCW or damage go back to hunting
// for a header.
void Decoder::subpacketDone(QList<Frame> &out)
{
    const bool good = crcMatches(body, end, crc, dataCrc32);
    Frame frame{good ? Frame::Kind::Subpacket : Frame::Kind::BadSubpacket, {}, dataCrc32,
        good ? std::exchange(body, {}) : QByteArray(), end};
    out.append(frame);
    body.clear();
    crc.clear();
    state = good && (end == ZCRCG || end == ZCRCQ) ? State::Data : State::Hunt;
}

} // namespace Zmodem
