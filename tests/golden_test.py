#!/usr/bin/env python3
"""The golden boards: each board under tests/boards is run in a fresh
directory and both bulletins must equal, byte for byte, the expected files
that tests/golden/make_golden.py worked out from the bulletin rules.

Usage: golden_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import CRLF, make_golden, read  # noqa: E402


def board_path(name, *parts):
    return os.path.join(testlib.BOARDS_DIR, name, *parts)


def board_names():
    return [os.path.basename(d) for d in make_golden.board_dirs()]


class BoardRun(testlib.Board):
    """A copy of a board's inputs in a temporary directory, run there."""

    def __init__(self, test, name):
        super().__init__(test, prefix="quenlark-golden-")
        self.name = name
        self.copy_inputs(name)

    def run(self):
        return testlib.run(self)

    def expected(self, bulletin):
        return testlib.expected_bulletin(self.name, bulletin)


class GoldenBoards(unittest.TestCase):
    def test_every_board_has_its_cases(self):
        # A board folder lost or renamed would quietly drop its cases.
        self.assertEqual(sorted(board_names()), sorted([
            "all_doors", "door_gap", "empty_dates", "empty_door_list",
            "harbor_light", "long_title", "odd_doors", "odd_names"]))

    def test_bulletins_equal_expected_files(self):
        for name in board_names():
            with self.subTest(board=name):
                board = BoardRun(self, name)
                result = board.run()
                self.assertEqual(result.returncode, 0, result.output + result.stderr)
                self.assertEqual(read(board.path("MONO.BBS")), board.expected("MONO.BBS"))
                self.assertEqual(read(board.path("ANSI.BBS")), board.expected("ANSI.BBS"))

    def test_expected_files_are_current(self):
        # The stored files must be what the rules give for the stored inputs.
        for name in board_names():
            with self.subTest(board=name):
                board = make_golden.Board(board_path(name))
                self.assertEqual(read(board_path(name, "expected", "MONO.BBS")), board.mono())
                self.assertEqual(read(board_path(name, "expected", "ANSI.BBS")), board.ansi())


class ExpectedFilesByHand(unittest.TestCase):
    """The expected files held against examples worked out by hand."""

    def test_harbor_light_mono_lines(self):
        rule = b"\xc4" * 35
        cell = b"        DOOR PROGRAM         USAGE "
        lines = [
            b"@CLS@",
            b"  Harbor Light BBS - Door Usage 12-01-94 to 12-09-94.",
            b"\xda" + rule + b"\xc2" + rule + b"\xbf",
            b"\xb3" + cell + b"\xb3" + cell + b"\xb3",
            b"\xc0" + rule + b"\xc1" + rule + b"\xd9",
            b"  Checkers" + b" " * 21 + b"17" + b" " * 5 + b"Hangman" + b" " * 22 + b"5" + b" " * 6,
            b"  Ship Battle" + b" " * 18 + b"0" + b" " * 6 + b" " * 36,
            b"\xc4" * 72,
            b"  " + make_golden.CREDIT_LINE,
            b"",
            b"@PAUSE@",
        ]
        expected = read(board_path("harbor_light", "expected", "MONO.BBS"))
        self.assertEqual(expected, b"".join(line + CRLF for line in lines))
        got_lengths = [len(line) for line in expected.split(CRLF)[:-1]]
        self.assertEqual(got_lengths, [5, 53, 73, 73, 73, 74, 74, 72,
                                       2 + len(make_golden.CREDIT_LINE), 0, 7])

    def test_ansi_first_and_last_bytes(self):
        # The empty door list board has the title BBS.
        expected = read(board_path("empty_door_list", "expected", "ANSI.BBS"))
        first = bytes.fromhex(
            "1B 40 43 4C 53 40 0D 0A 1B 5B 34 30 6D 1B 5B 32 4A 1B 5B 31 43"
            " 1B 5B 30 3B 31 3B 33 33 6D 20 20 42 42 53"
            " 1B 5B 31 3B 33 36 6D 20 2D 20 44 6F 6F 72 20 55 73 61 67 65 20")
        self.assertEqual(expected[:len(first)], first)
        self.assertEqual(expected[len(first):len(first) + 8], b"03-14-95")
        self.assertEqual(expected[-15:], bytes.fromhex("1B 5B 30 6D 40 50 41 55 53 45 40 0D 0A 0D 0A"))
        self.assertEqual(len(expected), 558 + 3 + 8 + 8 + len(make_golden.CREDIT_LINE))
        door_row = (b"\x1b[5H   \x1b[0;32m" + b" " * 29 + b"\x1b[1;37m" + b" " * 7
                    + b"\x1b[0;36m" + b" " * 29 + b"\x1b[1;37m" + b" " * 7 + CRLF)
        self.assertEqual(expected.count(door_row), 1)
        self.assertEqual(expected.count(CRLF), 11)

    def test_ansi_gap_rows(self):
        expected = read(board_path("door_gap", "expected", "ANSI.BBS"))
        rows = [line[:line.index(b"H")] for line in expected.split(CRLF)
                if line.startswith(b"\x1b[") and line[2:3].isdigit() and b"H   " in line]
        # Doors 3, 8 and 11 are empty: the rows of doors 3-4 (screen row 6)
        # and 11-12 (screen row 10) stand nowhere, so doors 4 and 12 are
        # written nowhere; door 8, the right half of screen row 8, is blank.
        self.assertEqual([int(r[2:]) for r in rows], [5, 7, 8, 9, 11])
        self.assertNotIn(b"Usurper", expected)
        self.assertNotIn(b"Galactic Empire", expected)
        row8 = [line for line in expected.split(CRLF) if line.startswith(b"\x1b[8H")]
        self.assertEqual(len(row8), 1)
        self.assertTrue(row8[0].endswith(b"\x1b[0;32m" + b" " * 29 + b"\x1b[1;37m" + b" " * 7))


class BulletinFiles(unittest.TestCase):
    """How the run treats the files at the bulletin paths."""

    def test_older_longer_bulletins_replaced_whole(self):
        board = BoardRun(self, "harbor_light")
        old = (b"an old bulletin from last week\r\n" * 400) + b"\x1a"
        board.write("MONO.BBS", old)
        board.write("ANSI.BBS", old)
        result = board.run()
        self.assertEqual(result.returncode, 0, result.output)
        self.assertEqual(read(board.path("MONO.BBS")), board.expected("MONO.BBS"))
        self.assertEqual(read(board.path("ANSI.BBS")), board.expected("ANSI.BBS"))

    def test_same_path_for_both_holds_the_ansi_bulletin(self):
        board = BoardRun(self, "odd_doors")
        board.set_bulletin_paths(b"BULLETIN.BBS", b"BULLETIN.BBS")
        result = board.run()
        self.assertEqual(result.returncode, 0, result.output)
        self.assertEqual(read(board.path("BULLETIN.BBS")), board.expected("ANSI.BBS"))
        self.assertFalse(os.path.exists(board.path("MONO.BBS")))
        self.assertFalse(os.path.exists(board.path("ANSI.BBS")))

    def test_ansi_path_failing_leaves_mono_as_it_was(self):
        board = BoardRun(self, "door_gap")
        board.set_bulletin_paths(b"MONO.BBS", b"missing/ANSI.BBS")
        old = b"yesterday's MONO bulletin\r\n"
        board.write("MONO.BBS", old)
        result = board.run()
        self.assertEqual(result.returncode, 1, result.output)
        self.assertIn(testlib.located(board, b"Path not found (writing missing/ANSI.BBS)"
                                      + testlib.missing_folder(b"missing"), 5),
                      result.output)
        self.assertEqual(read(board.path("MONO.BBS")), old)
        self.assertFalse(os.path.exists(board.path("missing")))
        self.assertNotIn(testlib.FINISHED.strip(), result.output)


if __name__ == "__main__":
    sys.exit(testlib.main("golden_test"))
