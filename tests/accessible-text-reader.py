#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 comterm developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a running program the way a screen reader does, over AT-SPI: a
text box's text through its Text interface and the text-changed events it
sends, and the menus the program opens with their items.

    accessible-text-reader.py PID [NAME]

finds the object named NAME, if given, in the program with process id PID
and then answers one command per line on standard input with one JSON line:
"text" gives {"text": ...}, as much as one question to the program
answers; "count" gives {"count": n}, its characters; "line OFFSET" gives
the line at that offset as {"text": ..., "start": n, "end": n}; each of
these gives {"error": ...} when the program does not answer. "selection"
gives {"start": n, "end": n} of its first selection; "events" gives the
text-changed events seen since the last "events", as [{"kind":
"insert"|"delete", "start": n, "length": n, "text": ...}]. "opened" waits for the next menu of the program to open, one
not answered before, and gives its items as [{"name": ..., "role": ...,
"enabled": b, "checked": b, "focused": b}], or [] when none opens within
ten seconds; "items" gives the items of that menu as they are now.
"buttons" gives the program's buttons and check boxes in every window as [{"name": ...,
"role": ..., "checked": b}]; "description NAME" gives {"description": ...}
of the object named NAME. It says {"ready": true} once it listens."""

import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MENU_WAIT_MS = 10000


def find_application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def find_named(accessible, name, depth=0):
    if accessible is None or depth > 20:
        return None
    if accessible.get_name() == name and "Text" in accessible.get_interfaces():
        return accessible
    for index in range(accessible.get_child_count()):
        found = find_named(accessible.get_child_at_index(index), name, depth + 1)
        if found is not None:
            return found
    return None


def buttons(accessible, found, depth=0):
    if accessible is None or depth > 20:
        return found
    role = accessible.get_role()
    if role in (Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX):
        found.append({"name": accessible.get_name(), "role": accessible.get_role_name(),
                      "checked": accessible.get_state_set().contains(Atspi.StateType.CHECKED)})
    for index in range(accessible.get_child_count()):
        buttons(accessible.get_child_at_index(index), found, depth + 1)
    return found


def find_any_named(accessible, name, depth=0):
    if accessible is None or depth > 20:
        return None
    if accessible.get_name() == name:
        return accessible
    for index in range(accessible.get_child_count()):
        found = find_any_named(accessible.get_child_at_index(index), name, depth + 1)
        if found is not None:
            return found
    return None


def wait_for_box(pid, name):
    box = None
    deadline = time.monotonic() + 20
    while box is None and time.monotonic() < deadline:
        box = find_named(find_application(pid), name)
        if box is None:
            time.sleep(0.2)
    return box


def read_text(box, command):
    try:
        count = Atspi.Text.get_character_count(box)
        if command == "count":
            return {"count": count}
        if command == "text":
            return {"text": Atspi.Text.get_text(box, 0, count)}
        # Qt answers the older question only, which Atspi calls deprecated.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            line = Atspi.Text.get_text_at_offset(box, int(command.split()[1]),
                                                 Atspi.TextBoundaryType.LINE_START)
        return {"text": line.content, "start": line.start_offset, "end": line.end_offset}
    except GLib.Error as error:
        return {"error": error.message}


def menu_items(menu):
    items = []
    for index in range(menu.get_child_count()):
        item = menu.get_child_at_index(index)
        states = item.get_state_set()
        items.append({"name": item.get_name(), "role": item.get_role_name(),
                      "enabled": states.contains(Atspi.StateType.ENABLED),
                      "checked": states.contains(Atspi.StateType.CHECKED),
                      "focused": states.contains(Atspi.StateType.FOCUSED)})
    return items


class Menus:
    """The program's menus as they open. A popup menu is no child of the
    application's object, so a screen reader learns of it only as it shows."""

    def __init__(self, pid):
        self.pid = pid
        self.opened = []
        self.current = None
        self.waiting = None

    def on_showing(self, event):
        try:
            shown = (event.detail1 == 1 and event.source.get_role() == Atspi.Role.POPUP_MENU
                     and event.source.get_process_id() == self.pid)
        except GLib.Error:  # a menu already gone
            return
        if shown:
            self.opened.append(event.source)
            if self.waiting is not None:
                GLib.source_remove(self.waiting)
                self.answer_opened()

    def ask_opened(self):
        if self.opened:
            self.answer_opened()
        else:
            self.waiting = GLib.timeout_add(MENU_WAIT_MS, self.answer_opened)

    def answer_opened(self):
        self.waiting = None
        self.current = self.opened.pop(0) if self.opened else None
        self.answer_items()
        return False

    def answer_items(self):
        print(json.dumps(menu_items(self.current) if self.current is not None else []),
              flush=True)


def main():
    pid = int(sys.argv[1])
    name = sys.argv[2] if len(sys.argv) > 2 else None
    Atspi.init()
    box = wait_for_box(pid, name) if name is not None else None
    if name is not None and box is None:
        print(json.dumps({"error": "no text box named %s in process %d" % (name, pid)}), flush=True)
        return 1

    events = []

    def on_changed(event):
        if event.source == box:
            kind = "insert" if event.type.endswith("insert") else "delete"
            events.append({"kind": kind, "start": event.detail1, "length": event.detail2,
                           "text": event.any_data if isinstance(event.any_data, str) else ""})

    listener = Atspi.EventListener.new(on_changed)
    listener.register("object:text-changed:insert")
    listener.register("object:text-changed:delete")
    menus = Menus(pid)
    menu_listener = Atspi.EventListener.new(menus.on_showing)
    menu_listener.register("object:state-changed:showing")

    loop = GLib.MainLoop()

    def on_command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        command = line.strip()
        if command in ("text", "count") or command.startswith("line "):
            print(json.dumps(read_text(box, command)), flush=True)
        elif command == "selection":
            if Atspi.Text.get_n_selections(box) > 0:
                selected = Atspi.Text.get_selection(box, 0)
                print(json.dumps({"start": selected.start_offset, "end": selected.end_offset}), flush=True)
            else:
                print(json.dumps({"start": -1, "end": -1}), flush=True)
        elif command == "events":
            print(json.dumps(events), flush=True)
            events.clear()
        elif command == "opened":
            menus.ask_opened()
        elif command == "items":
            menus.answer_items()
        elif command == "buttons":
            print(json.dumps(buttons(find_application(pid), [])), flush=True)
        elif command.startswith("description "):
            named = find_any_named(find_application(pid), command[len("description "):])
            print(json.dumps({"description": named.get_description() if named else None}),
                  flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      on_command)
    print(json.dumps({"ready": True}), flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
