#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 comterm developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""An output module of speech-dispatcher's for tests: it speaks the
modules' protocol on stdin and stdout and, in place of a voice, writes what
it would say to the file named by its one argument, a line each: SET and
the settings it got, SAY and the text."""
import sys

heard = open(sys.argv[1], "a", buffering=1, encoding="utf-8")


def reply(*lines):
    sys.stdout.write("".join(line + "\n" for line in lines))
    sys.stdout.flush()


def block():
    """Lines up to a lone dot; a doubled dot stands for one."""
    lines = []
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line == ".":
            break
        lines.append(line[1:] if line.startswith("..") else line)
    return lines


for command in sys.stdin:
    command = command.rstrip("\n")
    if command == "INIT":
        reply("299-testmodule: ready", "299 OK LOADED SUCCESSFULLY")
    elif command == "AUDIO":
        reply("207 OK RECEIVING AUDIO SETTINGS")
        block()
        reply("203 OK AUDIO INITIALIZED")
    elif command in ("SET", "LOGLEVEL", "DEBUG"):
        reply("203 OK RECEIVING SETTINGS")
        settings = block()
        if command == "SET":
            heard.write("SET " + " ".join(settings) + "\n")
        reply("203 OK SETTINGS RECEIVED")
    elif command in ("SPEAK", "CHAR", "KEY", "SOUND_ICON"):
        reply("202 OK SEND DATA")
        heard.write("SAY " + " ".join(block()) + "\n")
        reply("200 OK SPEAKING", "701 BEGIN", "702 END")
    elif command == "LIST VOICES":
        reply("200-cs\tcs\tnone", "200 OK VOICE LIST SENT")
    elif command == "QUIT":
        reply("210 OK QUIT")
        break
    elif command not in ("STOP", "PAUSE"):
        reply("300 ERR UNKNOWN COMMAND")
