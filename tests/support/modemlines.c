// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

/*
 * Preloaded into a test, this gives pseudo-terminals the modem lines they
 * lack. The modem-line requests (TIOCMGET, TIOCMSET, TIOCMBIS, TIOCMBIC) on
 * a /dev/pts descriptor read and write the TIOCM_* bits, as a number, in
 * the file that MODEM_LINES_FILE names; the test sets CTS, DSR, DCD and RI
 * there and reads back DTR and RTS. Every other request goes to the system.
 *
 * A pseudo-terminal forces 8 data bits and no parity whatever it is asked,
 * so the control flags each tcsetattr asks for (or each TCSETS request, for
 * a program that sets the terminal with ioctl itself) are also appended, as
 * a number on a line, to the same path with ".cflag" added, before the
 * request goes to the system.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

static int isPseudoTerminal(int descriptor)
{
    char link[64];
    char target[256];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return 0;
    target[length] = '\0';
    return strncmp(target, "/dev/pts/", 9) == 0;
}

static int readLines(const char *path)
{
    int lines = 0;
    FILE *file = fopen(path, "r");
    if (file) {
        if (fscanf(file, "%i", &lines) != 1)
            lines = 0;
        fclose(file);
    }
    return lines;
}

static void writeLines(const char *path, int lines)
{
    FILE *file = fopen(path, "w");
    if (file) {
        fprintf(file, "%d\n", lines);
        fclose(file);
    }
}

/* A pseudo-terminal has no break of its own: each request to hold the line
 * in break or let it go is noted in <file>.break, with the time in
 * milliseconds of the monotonic clock. */
static void noteBreak(const char *path, int on)
{
    char breakPath[4096];
    snprintf(breakPath, sizeof breakPath, "%s.break", path);
    FILE *file = fopen(breakPath, "a");
    if (!file)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(file, "%s %lld\n", on ? "on" : "off", (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000);
    fclose(file);
}

#ifdef TCSETS2
/* The kernel's, which the C library's headers name but do not give. */
struct termios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};
#endif

static void noteControlFlags(const char *path, unsigned flags)
{
    char flagsPath[4096];
    snprintf(flagsPath, sizeof flagsPath, "%s.cflag", path);
    FILE *file = fopen(flagsPath, "a");
    if (file) {
        fprintf(file, "%u\n", flags);
        fclose(file);
    }
}

int ioctl(int descriptor, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);

    const char *path = getenv("MODEM_LINES_FILE");
    if (path && isPseudoTerminal(descriptor)) {
        int *bits = argument;
        switch (request) {
        case TIOCMGET:
            *bits = readLines(path);
            return 0;
        case TIOCMSET:
            writeLines(path, *bits);
            return 0;
        case TIOCMBIS:
            writeLines(path, readLines(path) | *bits);
            return 0;
        case TIOCMBIC:
            writeLines(path, readLines(path) & ~*bits);
            return 0;
        case TIOCSBRK:
        case TIOCCBRK:
            noteBreak(path, request == TIOCSBRK);
            return 0;
        case TCSETS:
        case TCSETSW:
        case TCSETSF:
#ifdef TCSETS2
        case TCSETS2:
        case TCSETSW2:
        case TCSETSF2:
#endif
            /* The kernel's termios and termios2 begin as the C library's. */
            noteControlFlags(path, ((const struct termios *)argument)->c_cflag);
            break;
        }
    }
    static int (*systemIoctl)(int, unsigned long, ...);
    if (!systemIoctl)
        systemIoctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return systemIoctl(descriptor, request, argument);
}

int tcsetattr(int descriptor, int when, const struct termios *settings)
{
    const char *path = getenv("MODEM_LINES_FILE");
    if (path && isPseudoTerminal(descriptor))
        noteControlFlags(path, (unsigned)settings->c_cflag);
    static int (*systemTcsetattr)(int, int, const struct termios *);
    if (!systemTcsetattr)
        systemTcsetattr = (int (*)(int, int, const struct termios *))dlsym(RTLD_NEXT, "tcsetattr");
    return systemTcsetattr(descriptor, when, settings);
}
