// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The mode string names a port and its settings in one line of text:
//
//   PORT[:SETTINGS]            split at the last colon, case-insensitive
//
// PORT is COMn (n from 1; /dev/ttyS<n-1> on Linux), a device path such as
// /dev/ttyUSB0 or /dev/serial/by-id/..., or a bare device name (ttyUSB0).
// SETTINGS is either positional, baud[,parity[,data[,stop[,flow]]]], or
// keyed, "baud=9600 parity=n data=8 stop=1 xon=on octs=on". Parity is N, E,
// O, M or S; data bits 5 to 8; stop bits 1, 1.5 or 2; flow X (XON/XOFF) or
// P (RTS/CTS). Omitted or empty fields are 9600, N, 8, 1 and no flow
// control. The two-digit baud abbreviations 11, 15, 30, 60, 12, 24, 48, 96
// and 19 stand for 110 to 19200 baud; any other positive number is the rate.
//
// A port on another machine is named by its scheme, matched with its "//"
// and in any case before anything is split, so no local port name changes
// meaning:
//
//   rfc2217://HOST:PORT[:SETTINGS]   a serial port behind a Telnet COM-PORT server
//   tcp://HOST:PORT                  a raw byte stream; settings are a superfluous field
//
// HOST is a name, an IPv4 address or an IPv6 address in brackets
// ([::1]); PORT is 1 to 65535; SETTINGS reads as for a local port, and
// without it the server keeps the settings it has.
#pragma once

#include <QSerialPort>
#include <QString>

struct PortSettings {
    QString portName; // as QSerialPort takes it
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
};

struct NetworkPort {
    enum class Scheme { None, Rfc2217, Tcp };
    Scheme scheme = Scheme::None; // None for a local port
    QString host; // without brackets
    quint16 port = 0;
    bool settingsGiven = false;
};

struct ParsedModeString {
    PortSettings settings;
    NetworkPort network;
    QString wrongField; // Czech name of the field that does not parse; empty when all do
};

ParsedModeString parseModeString(const QString &modeString);

// Whether the mode string names a port on another machine, whether or not
// the rest of it parses.
bool isNetworkMode(const QString &modeString);
