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

Usage: ansi_terminal_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import os
import shutil
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import make_golden  # noqa: E402

WIDTH, HEIGHT = 80, 60
RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = 31, 32, 33, 34, 35, 36, 37
RED_BACKGROUND = 41
# (bright, foreground) of each name colour sequence.
NAME_COLOURS = {b"[0;32m": (False, GREEN), b"[0;36m": (False, CYAN),
                b"[0;33m": (False, YELLOW), b"[1;31m": (True, RED),
                b"[1;34m": (True, BLUE), b"[0;37m": (False, WHITE),
                b"[0;35m": (False, MAGENTA)}
USAGE_COLOUR = (True, WHITE)


def cell_colour(cell):
    """(bright, foreground)"""
    return (cell.bold, cell.fg)


def text_at(screen, row, first, last):
    """The characters of columns `first` to `last` of `row`, counted from 1."""
    return "".join(screen[row - 1][c - 1].char for c in range(first, last + 1))


def row_text(screen, row):
    return text_at(screen, row, 1, WIDTH).rstrip(" ")


class Player:
    """A private tmux server that shows files in fresh 80 x 60 panes."""

    def __init__(self, test):
        self.tmux = testlib.Tmux(test)
        self.tmux.session("idle", WIDTH, HEIGHT, "sleep 3600")
        self.sessions = 0

    def play(self, path, test):
        """Shows the file in a fresh 80 x 60 pane; returns the parsed screen."""
        self.sessions += 1
        pane = self.tmux.session("play%d" % self.sessions, WIDTH, HEIGHT,
                                 "cat '%s'; sleep 3600" % path)
        test.assertEqual(pane.show("#{pane_width}x#{pane_height}"),
                         "%dx%d" % (WIDTH, HEIGHT))
        # The pause code is the last text of the file: once it shows, all has.
        def shown():
            captured = pane.capture()
            return captured if "@PAUSE@" in captured else None

        captured = testlib.wait_for(shown, "the bulletin to finish showing", seconds=60,
                                    pause=0.05)
        return testlib.parse_capture(captured, WIDTH, HEIGHT)


class AnsiTerminal(unittest.TestCase):
    def setUp(self):
        if shutil.which("iconv") is None:
            self.fail("iconv is not installed; this test needs it")
        self.player = Player(self)

    def bulletin_as_utf8(self, board_name, home_after_clear):
        """Runs the board; returns the path of its ANSI bulletin in UTF-8."""
        board = testlib.stored_board(self, board_name, prefix=board_name + "-")
        result = testlib.run(board)
        self.assertEqual(result.returncode, 0, result.output + result.stderr)
        converted = subprocess.run(["iconv", "-f", "CP437", "-t", "UTF-8",
                                    board.path("ANSI.BBS")],
                                   stdout=subprocess.PIPE, check=True).stdout
        if home_after_clear:
            converted = converted.replace(b"\x1b[2J", b"\x1b[2J\x1b[H")
        path = board.path("ansi-%d.utf8" % home_after_clear)
        with open(path, "wb") as f:
            f.write(converted)
        return path

    def check_field(self, screen, row, first, text, colour, background=None):
        self.assertEqual(text_at(screen, row, first, first + len(text) - 1), text)
        for column in range(first, first + len(text)):
            cell = screen[row - 1][column - 1]
            if cell.char != " ":
                self.assertEqual(cell_colour(cell), colour, "column %d" % column)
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
        board = make_golden.Board(os.path.join(testlib.BOARDS_DIR, board_name))
        screen = self.player.play(self.bulletin_as_utf8(board_name, home_after_clear), self)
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


if __name__ == "__main__":
    sys.exit(testlib.main("ansi_terminal_test"))
