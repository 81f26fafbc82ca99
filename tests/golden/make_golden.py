#!/usr/bin/env python3
"""Writes the expected MONO and ANSI bulletins of every golden board.

A second, deliberately plain account of a run, kept apart from the C++ code:
the line reader's byte rules, a naive scan (each door tested with `in`), the
usage texts and both bulletin layouts, byte by byte. For each board folder
under tests/boards it reads quenlark.cfg, doors.cfg and the caller log named
there, and writes expected/MONO.BBS and expected/ANSI.BBS.

Usage: make_golden.py [BOARD_DIR ...]   (default: every board)
"""

import os
import sys

# The product's credit line: the same text closes both bulletins.
CREDIT_LINE = b"Quenlark 1.0 - door usage bulletins for bulletin-board systems"

DOOR_COUNT = 100
NAME_WIDTH = 29
USAGE_WIDTH = 7
PHRASE = b"logged off at"
DOOR_ONE_TEXTS = (b"Executed door: C:\\WELKAN\\MESST.BAT",
                  b"Executed door: D:\\WELKAN\\MESST.BAT")

CR, LF, NUL, CTRL_Z, ESC = 13, 10, 0, 26, b"\x1b"
CRLF = b"\r\n"
BOX_RULE = b"\xc4"

BOARDS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          os.pardir, "boards")


class InputPastEnd(Exception):
    """A line was asked for where the file had already ended."""


class TextFile:
    """A text file read by the board's line rules.

    Lines end at CR or CR LF; an LF alone is text, and so is a CR straight
    after a stored LF; NUL bytes are dropped (but still stand between two
    bytes); a Ctrl-Z ends the file for good.
    """

    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.ended = False

    def at_end(self):
        return (self.ended or self.pos >= len(self.data)
                or self.data[self.pos] == CTRL_Z)

    def read_line(self):
        if self.at_end():
            raise InputPastEnd()
        line = bytearray()
        after_stored_lf = False
        while self.pos < len(self.data):
            byte = self.data[self.pos]
            self.pos += 1
            if byte == NUL:
                after_stored_lf = False
                continue
            if byte == LF:
                line.append(LF)
                after_stored_lf = True
                continue
            if byte == CR:
                if after_stored_lf:
                    line.append(CR)
                    after_stored_lf = False
                    continue
                if self.pos < len(self.data) and self.data[self.pos] == LF:
                    self.pos += 1
                return bytes(line)
            if byte == CTRL_Z:
                self.ended = True
                return bytes(line)
            line.append(byte)
            after_stored_lf = False
        return bytes(line)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def load_configuration(data):
    """The five lines: title, reserved, caller log, MONO and ANSI paths."""
    text = TextFile(data)
    return [text.read_line() for _ in range(5)]


def load_door_texts(data):
    """The 100 match texts; b"" for an empty slot."""
    text = TextFile(data)
    doors = []
    for _ in range(DOOR_COUNT):
        doors.append(b"" if text.at_end() else text.read_line())
    return doors


def display_name(match_text):
    return match_text[:NAME_WIDTH].ljust(NAME_WIDTH, b" ")


def date_text(line):
    return line[-15:][:8]


def door_counts_line(number, match_text, line):
    if len(match_text) < 2:
        # Door 1 with a shorter text is left to the program; no board uses it.
        if number == 1 and match_text:
            raise ValueError("door 1 with a one-byte match text is not modelled")
        return False
    if match_text in line:
        return True
    return number == 1 and any(t in line for t in DOOR_ONE_TEXTS)


def scan_caller_log(data, doors):
    """Returns (startDate, endDate, counts) by testing every door on every line."""
    text = TextFile(data)
    start = end = b""
    start_taken = False
    counts = [0] * DOOR_COUNT
    while not text.at_end():
        line = text.read_line()
        if PHRASE in line:
            if not start_taken:
                start = date_text(line)
                start_taken = True
            end = date_text(line)
        for index, match_text in enumerate(doors):
            if door_counts_line(index + 1, match_text, line):
                counts[index] += 1
    return start, end, counts


def count_text(count):
    """A blank and the count; from 10,000,000 on, two significant digits."""
    if count < 10_000_000:
        return b" " + str(count).encode()
    digits = str(count)
    exponent = len(digits) - 1
    leading = int(digits[:3])
    two = leading // 10 + (1 if leading % 10 >= 5 else 0)
    if two == 100:
        two = 10
        exponent += 1
    shown = str(two // 10)
    if two % 10:
        shown += "." + str(two % 10)
    return b" " + ("%sE+%02d" % (shown, exponent)).encode()


def usage_text(match_text, count):
    if not match_text:
        return b" " * USAGE_WIDTH
    return count_text(count)[1:][:USAGE_WIDTH].ljust(USAGE_WIDTH, b" ")


def written_rows(doors):
    """Row numbers 1..50 that the bulletins list: row 1, then by left door."""
    return [row for row in range(1, DOOR_COUNT // 2 + 1)
            if row == 1 or doors[2 * row - 2]]


def mono_bulletin(title, start, end, doors, names, usages):
    lines = [b"@CLS@",
             b"  " + title + b" - Door Usage " + start + b" to " + end + b"."]
    cell = b" " * 8 + b"DOOR PROGRAM" + b" " * 9 + b"USAGE" + b" "
    lines.append(b"\xda" + BOX_RULE * 35 + b"\xc2" + BOX_RULE * 35 + b"\xbf")
    lines.append(b"\xb3" + cell + b"\xb3" + cell + b"\xb3")
    lines.append(b"\xc0" + BOX_RULE * 35 + b"\xc1" + BOX_RULE * 35 + b"\xd9")
    for row in written_rows(doors):
        a, b = 2 * row - 2, 2 * row - 1
        lines.append(b"  " + names[a] + usages[a] + names[b] + usages[b])
    lines.append(BOX_RULE * 72)
    lines.append(b"  " + CREDIT_LINE)
    lines.append(b"")
    lines.append(b"@PAUSE@")
    return b"".join(line + CRLF for line in lines)


NAME_COLOURS = (b"[0;32m", b"[0;36m", b"[0;33m", b"[1;31m", b"[1;34m",
                b"[0;37m", b"[0;35m")


def name_colour(number):
    """The colour of door `number`'s name; bright red is skipped once, at 81."""
    position = (number - 1) % 7 if number <= 80 else number % 7
    return NAME_COLOURS[position]


def ansi_door(number, names, usages):
    return (ESC + name_colour(number) + names[number - 1]
            + ESC + b"[1;37m" + usages[number - 1])


def ansi_bulletin(title, start, end, doors, names, usages):
    cell = b" " * 7 + b"DOOR PROGRAM" + b" " * 10 + b"USAGE" + b" "
    lines = [
        ESC + b"@CLS@",
        ESC + b"[40m" + ESC + b"[2J" + ESC + b"[1C" + ESC + b"[0;1;33m  "
        + title + ESC + b"[1;36m - Door Usage " + start + b" to " + end + b".",
        ESC + b"[2H " + ESC + b"[0;31m\xda" + BOX_RULE * 35 + b"\xc2"
        + BOX_RULE * 35 + b"\xbf",
        ESC + b"[3H \xb3" + ESC + b"[1;37;41m" + cell + ESC + b"[0;31m\xb3"
        + ESC + b"[1;37;41m" + cell + ESC + b"[0;31m\xb3",
        ESC + b"[4H \xc0" + BOX_RULE * 35 + b"\xc1" + BOX_RULE * 35 + b"\xd9",
    ]
    for row in written_rows(doors):
        lines.append(ESC + b"[" + str(row + 4).encode() + b"H   "
                     + ansi_door(2 * row - 1, names, usages)
                     + ansi_door(2 * row, names, usages))
    lines.append(ESC + b"[0;31m  " + BOX_RULE * 71)
    lines.append(ESC + b"[0m   " + CREDIT_LINE)
    lines.append(b"")
    lines.append(ESC + b"[0m@PAUSE@")
    lines.append(b"")
    return b"".join(line + CRLF for line in lines)


class Report:
    """The bulletins for a title, the door texts, the log's dates and each
    door's count (counts[i] for doors[i]; missing doors are empty slots)."""

    def __init__(self, title, doors, start, end, counts):
        self.title, self.start, self.end = title, start, end
        self.doors = list(doors) + [b""] * (DOOR_COUNT - len(doors))
        self.counts = list(counts) + [0] * (DOOR_COUNT - len(counts))
        self.names = [display_name(t) for t in self.doors]
        self.usages = [usage_text(t, c) for t, c in zip(self.doors, self.counts)]

    def mono(self):
        return mono_bulletin(self.title, self.start, self.end, self.doors,
                             self.names, self.usages)

    def ansi(self):
        return ansi_bulletin(self.title, self.start, self.end, self.doors,
                             self.names, self.usages)


class Board(Report):
    """One board's inputs and what a run over them must give."""

    def __init__(self, board_dir):
        config = load_configuration(read_file(os.path.join(board_dir, "quenlark.cfg")))
        self.caller_log_path = config[2]
        self.mono_path = config[3]
        self.ansi_path = config[4]
        doors = load_door_texts(read_file(os.path.join(board_dir, "doors.cfg")))
        log = read_file(os.path.join(board_dir, os.fsdecode(self.caller_log_path)))
        start, end, counts = scan_caller_log(log, doors)
        super().__init__(config[0], doors, start, end, counts)


def board_dirs():
    return sorted(os.path.join(BOARDS_DIR, name) for name in os.listdir(BOARDS_DIR)
                  if os.path.isfile(os.path.join(BOARDS_DIR, name, "quenlark.cfg")))


def write_expected(board_dir):
    board = Board(board_dir)
    expected_dir = os.path.join(board_dir, "expected")
    os.makedirs(expected_dir, exist_ok=True)
    for name, content in (("MONO.BBS", board.mono()), ("ANSI.BBS", board.ansi())):
        with open(os.path.join(expected_dir, name), "wb") as f:
            f.write(content)


def main(argv):
    dirs = argv[1:] or board_dirs()
    for board_dir in dirs:
        write_expected(board_dir)
        print("wrote expected bulletins of", os.path.basename(os.path.normpath(board_dir)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
