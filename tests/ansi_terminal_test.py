#!/usr/bin/env python3
"""The ANSI bulletin as a caller's terminal shows it.

The bulletin a run writes is turned from code page 437 into UTF-8 with
iconv, played into a tmux pane of 80 columns by 60 rows, and read back with
`tmux capture-pane -e`: every door's name and usage text must stand in its
columns on its screen row in its colours, under the heading box.

tmux clears the screen for ESC [2J without homing the cursor (the VT100
way), so there the box overwrites the header; a BBS terminal (the ANSI.SYS
way) also homes it. The second playback adds ESC [H after each ESC [2J, as
such a terminal would, and the header must then stand on row 1.

Usage: ansi_terminal_test.py PATH_TO_QUENLARK
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(HERE, "golden"))
import make_golden  # noqa: E402

QUENLARK = None
WIDTH, HEIGHT = 80, 60
RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = 31, 32, 33, 34, 35, 36, 37
RED_BACKGROUND = 41
# (bright, foreground) of each name colour sequence.
NAME_COLOURS = {b"[0;32m": (False, GREEN), b"[0;36m": (False, CYAN),
                b"[0;33m": (False, YELLOW), b"[1;31m": (True, RED),
                b"[1;34m": (True, BLUE), b"[0;37m": (False, WHITE),
                b"[0;35m": (False, MAGENTA)}
USAGE_COLOUR = (True, WHITE)
SGR = re.compile(r"\x1b\[([0-9;]*)m")


class Cell:
    def __init__(self, char=" ", bright=False, fg=None, bg=None):
        self.char, self.bright, self.fg, self.bg = char, bright, fg, bg

    def colour(self):
        return (self.bright, self.fg)


def parse_screen(captured):
    """The pane as rows of cells, 1-based: screen[row][column]."""
    bright, fg, bg = False, None, None
    screen = {}
    for row, line in enumerate(captured.split("\n")[:HEIGHT], start=1):
        cells = {}
        column = 1
        pos = 0
        while pos < len(line):
            match = SGR.match(line, pos)
            if match:
                for field in (match.group(1) or "0").split(";"):
                    code = int(field or "0")
                    if code == 0:
                        bright, fg, bg = False, None, None
                    elif code == 1:
                        bright = True
                    elif code == 22:
                        bright = False
                    elif 30 <= code <= 37:
                        fg = code
                    elif code == 39:
                        fg = None
                    elif 40 <= code <= 47:
                        bg = code
                    elif code == 49:
                        bg = None
                pos = match.end()
                continue
            if line[pos] == "\x1b":
                raise AssertionError("unexpected sequence in capture: %r" % line[pos:pos + 12])
            cells[column] = Cell(line[pos], bright, fg, bg)
            column += 1
            pos += 1
        screen[row] = cells
    for row in range(len(screen) + 1, HEIGHT + 1):
        screen[row] = {}
    return screen


def text_at(screen, row, first, last):
    return "".join(screen[row].get(c, Cell()).char for c in range(first, last + 1))


def row_text(screen, row):
    return text_at(screen, row, 1, WIDTH).rstrip(" ")


class Tmux:
    """A private tmux server, its own socket and its own directory."""

    def __init__(self, test):
        tmp = tempfile.TemporaryDirectory(prefix="quenlark-tmux-")
        test.addCleanup(tmp.cleanup)
        self.env = dict(os.environ, TMUX_TMPDIR=tmp.name, TERM="xterm")
        self.env.pop("TMUX", None)
        self.socket = "quenlark-ansi-%d" % os.getpid()
        self.sessions = 0
        self.command("-f", "/dev/null", "new-session", "-d", "-s", "idle",
                     "-x", str(WIDTH), "-y", str(HEIGHT), "sleep 3600")
        test.addCleanup(self.command, "kill-server", check=False)
        self.command("set-option", "-g", "status", "off")

    def command(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              check=check, timeout=60).stdout.decode("utf-8")

    def play(self, path, test):
        """Shows the file in a fresh 80 x 60 pane; returns the parsed screen."""
        self.sessions += 1
        name = "play%d" % self.sessions
        self.command("new-session", "-d", "-s", name, "-x", str(WIDTH), "-y", str(HEIGHT),
                     "cat '%s'; sleep 3600" % path)
        size = self.command("display-message", "-p", "-t", name,
                            "#{pane_width}x#{pane_height}").strip()
        test.assertEqual(size, "%dx%d" % (WIDTH, HEIGHT))
        # The pause code is the last text of the file: once it shows, all has.
        deadline = time.monotonic() + 60
        while True:
            captured = self.command("capture-pane", "-p", "-e", "-t", name)
            if "@PAUSE@" in captured or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        test.assertIn("@PAUSE@", captured, "the bulletin never finished showing")
        return parse_screen(captured)


class AnsiTerminal(unittest.TestCase):
    def setUp(self):
        for tool in ("tmux", "iconv"):
            if shutil.which(tool) is None:
                self.fail("%s is not installed; this test needs it" % tool)
        self.tmux = Tmux(self)
        tmp = tempfile.TemporaryDirectory(prefix="quenlark-ansi-")
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name

    def bulletin_as_utf8(self, board_name, home_after_clear):
        """Runs the board; returns the path of its ANSI bulletin in UTF-8."""
        run_dir = tempfile.mkdtemp(prefix=board_name + "-", dir=self.dir)
        for name in ("quenlark.cfg", "doors.cfg", "CALLER.LOG"):
            shutil.copyfile(os.path.join(HERE, "boards", board_name, name),
                            os.path.join(run_dir, name))
        result = subprocess.run([QUENLARK], cwd=run_dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        converted = subprocess.run(["iconv", "-f", "CP437", "-t", "UTF-8",
                                    os.path.join(run_dir, "ANSI.BBS")],
                                   stdout=subprocess.PIPE, check=True).stdout
        if home_after_clear:
            converted = converted.replace(b"\x1b[2J", b"\x1b[2J\x1b[H")
        path = os.path.join(run_dir, "ansi-%d.utf8" % home_after_clear)
        with open(path, "wb") as f:
            f.write(converted)
        return path

    def check_field(self, screen, row, first, text, colour, background=None):
        self.assertEqual(text_at(screen, row, first, first + len(text) - 1), text)
        for column in range(first, first + len(text)):
            cell = screen[row].get(column, Cell())
            if cell.char != " ":
                self.assertEqual(cell.colour(), colour, "column %d" % column)
            if background is not None:
                self.assertEqual(cell.bg, background, "column %d" % column)

    def check_box(self, screen):
        rule = "\u2500" * 35
        self.check_field(screen, 2, 2, "\u250c" + rule + "\u252c" + rule + "\u2510", (False, RED))
        self.check_field(screen, 4, 2, "\u2514" + rule + "\u2534" + rule + "\u2518", (False, RED))
        cell = " " * 7 + "DOOR PROGRAM" + " " * 10 + "USAGE "
        for column in (2, 38, 74):
            self.check_field(screen, 3, column, "\u2502", (False, RED))
        for column in (3, 39):
            self.check_field(screen, 3, column, cell, (True, WHITE), RED_BACKGROUND)
        for row in (2, 3, 4):
            self.assertEqual(text_at(screen, row, 75, WIDTH).strip(" "), "", "row %d" % row)

    def check_doors(self, screen, board):
        rows = make_golden.written_rows(board.doors)
        # Below the last row come the closing lines, checked on their own.
        for p in range(1, rows[-1] + 1):
            screen_row = p + 4
            with self.subTest(screen_row=screen_row):
                if p not in rows:
                    self.assertEqual(row_text(screen, screen_row), "")
                    continue
                self.assertEqual(text_at(screen, screen_row, 1, 3), "   ")
                for number, name_column in ((2 * p - 1, 4), (2 * p, 40)):
                    name = board.names[number - 1].decode("cp437")
                    usage = board.usages[number - 1].decode("cp437")
                    colour = NAME_COLOURS[make_golden.name_colour(number)]
                    self.check_field(screen, screen_row, name_column, name, colour)
                    self.check_field(screen, screen_row, name_column + 29, usage, USAGE_COLOUR)
                self.assertEqual(text_at(screen, screen_row, 76, WIDTH).strip(" "), "")

    def check_closing_lines(self, screen, board):
        rule_row = make_golden.written_rows(board.doors)[-1] + 5
        self.check_field(screen, rule_row, 1, "  " + "\u2500" * 71, (False, RED))
        self.assertEqual(row_text(screen, rule_row + 1),
                         "   " + make_golden.CREDIT_LINE.decode("cp437"))
        self.assertEqual(row_text(screen, rule_row + 2), "")
        self.assertEqual(row_text(screen, rule_row + 3), "@PAUSE@")
        for row in range(rule_row + 4, HEIGHT + 1):
            self.assertEqual(row_text(screen, row), "", "row %d" % row)

    def header(self, board):
        return ("  " + board.title.decode("cp437"),
                " - Door Usage %s to %s." % (board.start.decode("cp437"),
                                             board.end.decode("cp437")))

    def check_board(self, board_name, home_after_clear):
        board = make_golden.Board(os.path.join(HERE, "boards", board_name))
        screen = self.tmux.play(self.bulletin_as_utf8(board_name, home_after_clear), self)
        if home_after_clear:
            title, period = self.header(board)
            self.assertEqual(text_at(screen, 1, 1, 1), " ")
            self.check_field(screen, 1, 2, title, (True, YELLOW))
            self.check_field(screen, 1, 2 + len(title), period, (True, CYAN))
            self.assertEqual(row_text(screen, 1), " " + title + period)
        else:
            # The clear left the cursor on row 2; the box covered the header.
            self.assertEqual(row_text(screen, 1), "")
        self.check_box(screen)
        self.check_doors(screen, board)
        self.check_closing_lines(screen, board)

    def test_all_doors_in_their_columns(self):
        self.check_board("all_doors", home_after_clear=False)

    def test_all_doors_under_the_header_with_cursor_home(self):
        self.check_board("all_doors", home_after_clear=True)

    def test_rows_left_out_stay_empty(self):
        for home in (False, True):
            with self.subTest(home_after_clear=home):
                self.check_board("door_gap", home_after_clear=home)


def main():
    global QUENLARK
    if len(sys.argv) != 2:
        print("usage: ansi_terminal_test.py PATH_TO_QUENLARK", file=sys.stderr)
        return 2
    QUENLARK = os.path.abspath(sys.argv[1])
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    ok = result.wasSuccessful()
    print("ansi_terminal_test: %d tests, %d failures, %d errors: %s"
          % (result.testsRun, len(result.failures), len(result.errors),
             "OK" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
