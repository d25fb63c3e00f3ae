// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// ZMODEM's framing, both ways, with no session in it.
//
// A header is a type and four bytes: a position (least significant byte
// first) or four flag bytes (ZF0 last). It goes as hex (ZPAD ZPAD ZDLE 'B',
// 14 hex digits with a 16-bit CRC, CR LF and, but for ZACK and ZFIN, XON)
// or binary (ZPAD ZDLE 'A' with a 16-bit CRC, or 'C' with a 32-bit one).
// ZDATA, ZFILE, ZSINIT and ZCOMMAND are followed by data subpackets, each
// closed by ZDLE and one of ZCRCE (frame ends), ZCRCG (more follow),
// ZCRCQ (more follow, answer ZACK) or ZCRCW (frame ends, answer ZACK) and
// the CRC of its data and that closing byte, of the width its header had.
//
// Inside binary headers and subpackets ZDLE escapes a byte as ZDLE and the
// byte with bit 6 flipped: always ZDLE, DLE, XON, XOFF and their forms with
// bit 7 set, CR after '@' (a network's command escape), and every control
// character when the far side asks for it.
//
// The decoder takes the line's bytes in pieces of any size and hands out
// headers and subpackets; it skips what lies between frames, reports a
// frame whose CRC fails, drops XON and XOFF wherever they come (the line's
// flow control) and notices five CANs in a row, the far side's cancel. It
// holds at most one subpacket, so its memory is bounded whatever it is
// fed, and it depends on nothing but the bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>

namespace Zmodem {

enum FrameType : quint8 {
    ZRQINIT,
    ZRINIT,
    ZSINIT,
    ZACK,
    ZFILE,
    ZSKIP,
    ZNAK,
    ZABORT,
    ZFIN,
    ZRPOS,
    ZDATA,
    ZEOF,
    ZFERR,
    ZCRC,
    ZCHALLENGE,
    ZCOMPL,
    ZCAN,
    ZFREECNT,
    ZCOMMAND,
    ZSTDERR
};

// How a subpacket ends.
enum End : char { ZCRCE = 'h', ZCRCG = 'i', ZCRCQ = 'j', ZCRCW = 'k' };

constexpr char zpad = '*';
constexpr char zdle = 0x18; // also CAN
constexpr char xon = 0x11;

// ZRINIT's ZF0, the receiver's abilities and wishes.
constexpr quint8 canFullDuplex = 0x01, canOverlapIo = 0x02, canCrc32 = 0x20, escapeControls = 0x40,
                 escape8 = 0x80;
// ZSINIT's ZF0: the sender wants controls escaped.
constexpr quint8 senderEscapesControls = 0x40;
// ZFILE's ZF0: what the sender asks done with the file.
constexpr quint8 binaryFile = 1, resumeFile = 3;

// The longest subpacket the decoder takes; the sender sends 1024.
constexpr qsizetype longestSubpacket = 8192;

// The operator's or a side's cancel: eight CANs, then eight backspaces to
// wipe them from a terminal that shows them.
QByteArray cancelSequence();

struct Header {
    quint8 type = ZRQINIT;
    std::array<quint8, 4> bytes{}; // ZP0..ZP3; flags are ZF3..ZF0

    static Header at(quint8 type, qint64 position);
    static Header withFlags(quint8 type, quint8 zf0, quint8 zf1 = 0);
    qint64 position() const;
    quint8 zf0() const { return bytes[3]; }
    quint8 zf1() const { return bytes[2]; }
    bool operator==(const Header &) const = default;
};

// Frames as they go out; it remembers the last byte it escaped, for the
// '@' CR rule, so one encoder serves one direction of one session.
class Encoder {
public:
    void setEscapeControls(bool on);
    QByteArray hexHeader(const Header &header);
    QByteArray binaryHeader(const Header &header, bool crc32);
    QByteArray subpacket(QByteArrayView data, End end, bool crc32);

private:
    void append(QByteArray &out, QByteArrayView bytes);
    void appendCrc16(QByteArray &out, quint16 crc);
    void appendCrc32(QByteArray &out, quint32 crc);

    bool controls = false;
    char previous = 0;
};

struct Frame {
    enum class Kind {
        Header, // `header`; subpackets follow when its type carries them
        Subpacket, // `data`, closed by `end`
        BadHeader, // a header whose CRC or digits were wrong
        BadSubpacket, // a subpacket whose CRC was wrong, or too long; the rest of its frame is
                      // skipped
        Cancel // five CANs in a row
    };
    Kind kind = Kind::Header;
    Header header;
    bool crc32 = false; // of a header: whether its subpackets carry 32-bit CRCs
    QByteArray data;
    End end = ZCRCE;
};

class Decoder {
public:
    QList<Frame> feed(QByteArrayView bytes);
    // Skip the subpackets of the current frame and look for the next
    // header, as a receiver does after asking the sender to go back.
    void huntHeader();

private:
    enum class State { Hunt, Pad, Intro, Hex, HexEnd, Binary, Data, DataCrc };
    void take(char byte, QList<Frame> &out);
    void hunt(char byte);
    void hex(char byte, QList<Frame> &out);
    void binary(char byte, QList<Frame> &out);
    void data(char byte, QList<Frame> &out);
    static constexpr int awaitingEscaped = -3;
    // A byte's value inside a binary header or subpacket: awaitingEscaped
    // for a ZDLE, then what unescape() makes of the byte after it.
    int decoded(char byte);
    // A byte after ZDLE: -1 for a subpacket's end, -2 for nonsense.
    int unescape(char byte);
    void headerDone(bool crcGood, QList<Frame> &out);
    void subpacketDone(QList<Frame> &out);

    State state = State::Hunt;
    bool escaped = false;
    int cans = 0;
    bool binaryCrc32 = false; // of the header being read
    bool dataCrc32 = false; // of the subpackets of the current frame
    QByteArray body; // a header's digits or bytes, or a subpacket's data
    QByteArray crc; // a subpacket's CRC bytes
    End end = ZCRCE;
};

} // namespace Zmodem
