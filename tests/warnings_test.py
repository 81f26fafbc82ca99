#!/usr/bin/env python3
"""A run's warnings and --quiet, as processes.

The warnings as a table: each mistake that leaves a bulletin surely wrong
though the run finishes, the line it puts on standard error, and the
bulletins, the transcript and the exit status exactly as in the same run
with no warning written (standard error joined to the transcript's file,
where a warning never goes). Then --quiet: nothing at all from a finished
run with no warning; warnings and the failure on standard error alone.

Usage: warnings_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import os
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import (ANALYZING, CREATING_ANSI, CREATING_MONO, FINISHED,  # noqa: E402
                     IDENTIFICATION, READING_LABEL, START_LABEL, TO_FILE, config, lines)

DOORS = [b"CHESS", b"TW2002", b"Hangman"]
LOG = lines(
    b"Executed door: CHESS.BAT",
    b"Joe Smith logged off at 12-09-94  14:23",
    b"Executed door: TW2002",
    b"Ann Lee logged off at 12-10-94  09:01",
)
# The transcript of a run over LOG: the reading row's label and date once
# for each change of the end date.
TRANSCRIPT = lines(*IDENTIFICATION, ANALYZING, READING_LABEL, START_LABEL, b"12-09-94",
                   b"12-09-94", b"12-10-94", CREATING_MONO, CREATING_ANSI, FINISHED)

WARNING = b"quenlark: warning: "
LF_ENDS = b": its lines end with LF alone, so it reads as one line: save it with CR LF line ends"


def log_lf(count, first):
    """The warning of a caller log with `count` lines that end with LF alone."""
    return (b"CALLER.LOG: %d %s with LF alone, the first of them line %d, and LF is no "
            b"line end to a run, so each runs on into the next line and the counts are too "
            b"low: save it with CR LF line ends"
            % (count, b"line ends" if count == 1 else b"lines end", first))


NO_PERIOD = (b", so the bulletins show no report period: the log may have been emptied "
             b"before the run; run Quenlark before the board's own maintenance empties or "
             b"rotates it")


def path_advice(line, what, path, advice):
    return (b"quenlark.cfg line %d (%s): the path \"%s\" " % (line, what, path)) + advice
# Stands for the advice of the system the program is built for.
PLAIN_TEXT = b"{plain text advice}"


def plain_text_advice():
    if testlib.WINDOWS:
        return b'in Notepad: "Save as", with the encoding "ANSI"'
    return b"for instance with iconv -f UTF-16 -t CP437"


def utf16(data):
    return b"\xff\xfe" + data.decode("latin-1").encode("utf-16-le")


def door_lines(*doors):
    return lines(*doors)


# name, the files written over the good board, the warnings' lines.
CASES = [
    ("quenlark.cfg with an LF in its title",
     {"quenlark.cfg": config(title=b"Test\nBBS")},
     [WARNING + b"quenlark.cfg" + LF_ENDS]),
    ("a caller log with LF line ends",
     {"CALLER.LOG": LOG.replace(b"\r\n", b"\n")},
     [WARNING + log_lf(4, 1)]),
    ("a CR LF caller log that turns to LF line ends part way",
     {"CALLER.LOG": LOG + LOG.replace(b"\r\n", b"\n")},
     [WARNING + log_lf(4, 5)]),
    ("a caller log with LF line ends in its last lines only",
     {"CALLER.LOG": LOG + b"Executed door: CHESS\nBob logged off at 12-11-94  10:00\n"},
     [WARNING + log_lf(2, 5)]),
    ("an empty caller log",
     {"CALLER.LOG": b""},
     [WARNING + b"CALLER.LOG: empty" + NO_PERIOD]),
    ("a caller log with no log-off line",
     {"CALLER.LOG": lines(b"Executed door: CHESS.BAT", b"Executed door: TW2002")},
     [WARNING + b'CALLER.LOG: 2 lines and none holds "logged off at"' + NO_PERIOD]),
    ("a blank line in doors.cfg that leaves a door out",
     {"doors.cfg": door_lines(b"CHESS", b"TW2002", b"", b"Hangman")},
     [WARNING + b'doors.cfg line 3 is blank, so door 4 "Hangman" beside it is not shown (a '
      b"bulletin row shows only when its left door, an odd line, has a text): put a door "
      b"text on line 3, or move the door there"]),
    ("both bulletins one file",
     {"quenlark.cfg": config(mono=b"BULL.BBS", ansi=b"BULL.BBS")},
     [WARNING + b'quenlark.cfg lines 4 and 5: the MONO and the ANSI bulletin are one file, '
      b'"BULL.BBS", which ends up holding the ANSI bulletin, so MONO callers get its escape '
      b"codes: give each bulletin a path of its own"]),
    ("a doors.cfg with no door text at all",
     {"doors.cfg": b"\r\n\0\0\r\n\r\n"},
     [WARNING + b"doors.cfg: no door text at all (the file is empty, or holds only blank "
      b"lines or NULs), so the bulletins list no door: write one door text on each line"]),
    ("a door text with a trailing blank",
     {"doors.cfg": door_lines(b"CHESS", b"TW2002 ", b"Hangman")},
     [WARNING + b'doors.cfg line 2 (door 2): the text "TW2002 " ends with a blank, so it '
      b"counts only lines that hold the blank too: remove the blank"]),
    ("a door text with a leading blank",
     {"doors.cfg": door_lines(b" CHESS", b"TW2002")},
     [WARNING + b'doors.cfg line 1 (door 1): the text " CHESS" begins with a blank, so it '
      b"counts only lines that hold the blank too: remove the blank"]),
    ("a door text of one character",
     {"doors.cfg": door_lines(b"CHESS", b"T", b"Hangman")},
     [WARNING + b'doors.cfg line 2 (door 2): the text "T" is one character, so it counts '
      b"no line: give the door a text of two characters or more"]),
    ("the same text twice",
     {"doors.cfg": door_lines(b"CHESS", b"TW2002", b"CHESS")},
     [WARNING + b'doors.cfg line 3 (door 3): the text "CHESS" is door 1\'s too, so both '
      b"count the same lines: remove one of them"]),
    ("doors.cfg past line 100",
     {"doors.cfg": door_lines(*DOORS, *[b"DOOR%d" % n for n in range(4, 103)])},
     [WARNING + b"doors.cfg: 2 lines past the 100th, so no door is read from them: keep "
      b"to 100 lines"]),
    ("several at once, in the order the run meets them",
     {"quenlark.cfg": config(title=b"Test\nBBS"),
      "doors.cfg": door_lines(b"CHESS ", b"CHESS "),
      "CALLER.LOG": LOG.replace(b"\r\n", b"\n")},
     [WARNING + b"quenlark.cfg" + LF_ENDS,
      WARNING + b'doors.cfg line 1 (door 1): the text "CHESS " ends with a blank, so it '
      b"counts only lines that hold the blank too: remove the blank",
      WARNING + b'doors.cfg line 2 (door 2): the text "CHESS " ends with a blank, so it '
      b"counts only lines that hold the blank too: remove the blank",
      WARNING + b'doors.cfg line 2 (door 2): the text "CHESS " is door 1\'s too, so both '
      b"count the same lines: remove one of them",
      WARNING + log_lf(4, 1)]),
]


# On POSIX, a bulletin path a DOS sysop writes names another file: the run
# writes that one, and says so. (Left out for a Windows program.)
POSIX_CASES = [
    ("a bulletin path with a backslash",
     {"quenlark.cfg": config(mono=b"display\\MONO.BBS")},
     [WARNING + path_advice(4, b"the MONO bulletin", b"display\\MONO.BBS",
                            b"holds a backslash, which here is part of a file name, not "
                            b"a folder separator, so it names another file: write it as "
                            b"display/MONO.BBS")]),
    ("a bulletin path with a trailing blank",
     {"quenlark.cfg": config(ansi=b"ANSI.BBS ")},
     [WARNING + path_advice(5, b"the ANSI bulletin", b"ANSI.BBS ",
                            b"has a blank at its end, which here is part of the file "
                            b"name, so it names another file: write it as ANSI.BBS")]),
    ("a bulletin path with a drive letter",
     {"quenlark.cfg": config(ansi=b"C:\\BBS\\ANSI.BBS")},
     [WARNING + path_advice(5, b"the ANSI bulletin", b"C:\\BBS\\ANSI.BBS",
                            b"begins with a drive letter, and there are no drives here: "
                            b"write the path of the file on this system, absolute from / "
                            b"or relative to the board folder (ANSI.BBS for a file in "
                            b"the board folder)")]),
]


def good_board(test):
    board = testlib.Board(test, prefix="quenlark-warn-")
    board.configure()
    board.set_doors(DOORS)
    board.write("CALLER.LOG", LOG)
    return board


def run_with_error_file(board, args=()):
    """The run with its transcript in the board's stream file and standard
    error in a file of its own (a pipe would do on Linux; Windows cannot tell
    a pipe of its own from one that also takes the transcript)."""
    error_path = board.stream_path + ".err"
    with open(error_path, "wb") as error:
        process = testlib.start(board, stdout=TO_FILE, stderr=error, args=args)
        result = testlib.finish(board, process)
    return result._replace(stderr=testlib.read(error_path))


def joined_run(board):
    """The run with standard error joined to the transcript's file: no
    warning is written there, so this is the run without it. (Under Wine,
    which gives a standard handle no file identity, the program cannot tell
    the two are one file: there standard error goes nowhere instead.)"""
    with open(board.stream_path, "wb") as stream:
        error = subprocess.DEVNULL if testlib.WINDOWS else stream
        process = testlib.start(board, stdout=stream, stderr=error)
        result = testlib.finish(board, process)
    return result._replace(output=testlib.read(board.stream_path))


class Warnings(unittest.TestCase):

    def test_a_good_board_warns_of_nothing(self):
        board = good_board(self)
        result = testlib.run(board, stdout=TO_FILE)
        self.assertEqual((result.returncode, result.output, result.stderr),
                         (0, TRANSCRIPT, b""))

    def test_each_warning(self):
        # Where this is root, each board is run as its own user too.
        as_user = (os.geteuid() == 0 and not testlib.WINDOWS
                   and testlib.UnprivilegedProgram.prepare(type(self)) is None)
        for name, files, warnings in CASES + ([] if testlib.WINDOWS else POSIX_CASES):
            warnings = [w.replace(PLAIN_TEXT, plain_text_advice()) for w in warnings]
            with self.subTest(name):
                warned, joined = good_board(self), good_board(self)
                for board in (warned, joined):
                    for file_name, data in files.items():
                        board.write(file_name, data)
                result = run_with_error_file(warned)
                self.assertEqual(result.returncode, 0, result)
                self.assertEqual(result.stderr.split(b"\n" if not testlib.WINDOWS
                                                     else b"\r\n"),
                                 in_board(warnings, warned) + [b""])
                without = joined_run(joined)
                self.assertEqual(without.returncode, 0, without)
                self.assertNotIn(b"warning", without.output)
                self.assertEqual(result.output, without.output, "the transcript")
                self.assertEqual(folder_files(warned), folder_files(joined))
                # --quiet: the same lines, and nothing else anywhere.
                quiet = good_board(self)
                for file_name, data in files.items():
                    quiet.write(file_name, data)
                result = testlib.run(quiet, args=["--quiet"])
                self.assertEqual((result.returncode, result.output), (0, b""), result)
                self.assertEqual(result.stderr,
                                 testlib_lines_of_stderr(in_board(warnings, quiet)))
                self.assertEqual(folder_files(quiet), folder_files(joined))
                # As the board's user too, where this is root: the same lines.
                if as_user:
                    own = good_board(self)
                    for file_name, data in files.items():
                        own.write(file_name, data)
                    own.give_to_nobody()
                    result = testlib.finish(own, testlib.start(own, args=["--quiet"],
                                                               unprivileged=True))
                    self.assertEqual((result.returncode, result.output), (0, b""), result)
                    self.assertEqual(result.stderr,
                                     testlib_lines_of_stderr(in_board(warnings, own)))


def folder_files(board):
    """Every file of the board folder, by name, with its bytes."""
    return {name: board.read(name) for name in sorted(os.listdir(board.dir))}


def in_board(warnings, board):
    """Warning lines as a run in `board` writes them: each names the folder."""
    return [w + b" (in " + testlib.shown_folder(board.dir) + b")" for w in warnings]


def testlib_lines_of_stderr(texts):
    """Lines as the program writes them on standard error."""
    end = b"\r\n" if testlib.WINDOWS else b"\n"
    return b"".join(text + end for text in texts)


# Setting files no board can have meant: the run stops before it writes
# anything. name, the files written over the good board, the failure.
REFUSALS = [
    ("doors.cfg with LF line ends", {"doors.cfg": b"CHESS\nTW2002\nHangman\n"},
     testlib.lf_door_refusal(1)),
    ("doors.cfg turning to LF line ends at line 2",
     {"doors.cfg": b"CHESS\r\nTW2002\nHangman\r\n"}, testlib.lf_door_refusal(2)),
    ("doors.cfg saved as UTF-16", {"doors.cfg": utf16(door_lines(*DOORS))},
     testlib.unicode_refusal(b"doors.cfg")),
    ("doors.cfg as UTF-16 without a mark",
     {"doors.cfg": utf16(door_lines(*DOORS))[2:]}, testlib.unicode_refusal(b"doors.cfg")),
    ("doors.cfg as UTF-32", {"doors.cfg": door_lines(*DOORS).decode().encode("utf-32")},
     testlib.unicode_refusal(b"doors.cfg", 32)),
    ("quenlark.cfg as UTF-16", {"quenlark.cfg": utf16(config())},
     testlib.unicode_refusal(b"quenlark.cfg")),
    ("quenlark.cfg as UTF-32 big-endian without a mark",
     {"quenlark.cfg": config().decode().encode("utf-32-be")},
     testlib.unicode_refusal(b"quenlark.cfg", 32)),
]


class Refusals(unittest.TestCase):

    def test_each_refusal_stops_before_anything_is_written(self):
        for name, files, message in REFUSALS:
            with self.subTest(name):
                board = good_board(self)
                board.write("MONO.BBS", b"yesterday's MONO\r\n")
                board.write("ANSI.BBS", b"yesterday's ANSI\r\n")
                for file_name, data in files.items():
                    board.write(file_name, data)
                before = testlib.snapshot(board.dir)
                expected = testlib.in_board(message, board)
                for args in ([], ["--quiet"]):
                    result = run_with_error_file(board, args=args)
                    self.assertEqual(result.returncode, 1, result)
                    self.assertEqual(result.stderr,
                                     testlib_lines_of_stderr([b"quenlark: " + expected]))
                    self.assertEqual(testlib.snapshot(board.dir), before)
                check = testlib.run(board, args=["--check"])
                self.assertEqual(check.returncode, 1, check)
                failures = [row for row in check.output.replace(b"\r\n", b"\n").split(b"\n")
                            if row.startswith(b"failure: ")]
                self.assertEqual(failures[:1], [b"failure: " + expected], check.output)


class Quiet(unittest.TestCase):

    def test_a_finished_run_says_nothing(self):
        board = good_board(self)
        result = testlib.run(board, args=["--quiet"])
        self.assertEqual(result, testlib.Run(0, b"", b""))
        # Its bulletins are those of the run with its transcript.
        loud = good_board(self)
        self.assertEqual(testlib.run(loud, stdout=TO_FILE).output, TRANSCRIPT)
        for bulletin in ("MONO.BBS", "ANSI.BBS"):
            self.assertEqual(board.read(bulletin), loud.read(bulletin), bulletin)

    def test_a_failure_goes_to_standard_error_alone(self):
        board = good_board(self)
        board.remove("CALLER.LOG")
        before = testlib.snapshot(board.dir)
        result = testlib.run(board, args=["-q"])
        self.assertEqual((result.returncode, result.output), (1, b""), result)
        self.assertEqual(result.stderr, testlib_lines_of_stderr(
            [b"quenlark: File not found (reading CALLER.LOG, the caller log named on line 3 "
             b"of quenlark.cfg, in " + testlib.shown_folder(board.dir) + b")"]))
        self.assertEqual(testlib.snapshot(board.dir), before)

    def test_warnings_before_a_failure(self):
        board = good_board(self)
        board.set_doors([b"CHESS "])
        board.remove("CALLER.LOG")
        result = testlib.run(board, args=["--quiet"])
        self.assertEqual((result.returncode, result.output), (1, b""), result)
        got = result.stderr.splitlines()
        self.assertEqual(len(got), 2, result)
        self.assertTrue(got[0].startswith(WARNING + b"doors.cfg line 1 (door 1)"), got)
        self.assertTrue(got[1].startswith(b"quenlark: File not found (reading CALLER.LOG"), got)

    def test_quiet_check_writes_only_what_is_wrong(self):
        board = good_board(self)
        result = testlib.run(board, args=["--check", "--quiet"])
        self.assertEqual(result, testlib.Run(0, b"", b""))
        board.remove("CALLER.LOG")
        result = run_with_error_file(board, args=["--check", "--quiet"])
        # The failure alone, as the check words it, and as a run would on
        # standard error; no report around it.
        message = testlib.located(board, b"File not found (reading CALLER.LOG)", 3)
        self.assertEqual(result.returncode, 1, result)
        self.assertEqual(result.output.splitlines(), [b"failure: " + message])
        self.assertEqual(result.stderr, testlib_lines_of_stderr([b"quenlark: " + message]))

    def warned_board(self):
        board = good_board(self)
        board.set_doors([b"CHESS ", b"TW2002"])
        warning = testlib.warning_line(
            board, b'doors.cfg line 1 (door 1): the text "CHESS " ends with a blank, so it '
            b"counts only lines that hold the blank too: remove the blank")
        return board, warning

    def test_warnings_on_one_pipe_with_the_output(self):
        # Cron's way, ">out 2>&1": with --quiet nothing else goes there, so
        # the warning must; without it, the transcript alone.
        board, warning = self.warned_board()
        result = testlib.finish(board, testlib.start(board, args=["--quiet"],
                                                     stderr=subprocess.STDOUT))
        self.assertEqual((result.returncode, result.output),
                         (0, testlib_lines_of_stderr([warning])), result)

    def test_warnings_on_one_terminal_with_the_output(self):
        # Standard output and standard error one terminal: with --quiet there
        # is no status screen to keep clean, so the warning is shown.
        if testlib.WINDOWS:
            self.skipTest("a pseudo-terminal: POSIX")
        import pty
        board, warning = self.warned_board()
        leader, follower = pty.openpty()
        try:
            process = testlib.start(board, args=["--quiet"], stdout=follower, stderr=follower)
            os.close(follower)
            shown = b""
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:  # the terminal's last writer is gone
                    break
                if not chunk:
                    break
                shown += chunk
            result = testlib.finish(board, process, timeout=30)
        finally:
            os.close(leader)
        self.assertEqual(result.returncode, 0, result)
        # The terminal ends its lines with CR LF.
        self.assertEqual(shown.replace(b"\r\n", b"\n"), warning + b"\n")

    def test_no_key_wait_on_a_console_input(self):
        # Standard input a terminal would bring the key wait: a pseudo-terminal
        # here, which nobody types on, and the run must end by itself.
        if testlib.WINDOWS:
            self.skipTest("a pseudo-terminal: POSIX")
        import pty
        board = good_board(self)
        board.remove("CALLER.LOG")
        leader, follower = pty.openpty()
        try:
            process = testlib.start(board, args=["--quiet"], stdin=follower, stdout=follower)
            result = testlib.finish(board, process, timeout=30)
        finally:
            os.close(follower)
            os.close(leader)
        self.assertEqual(result.returncode, 1, result)
        self.assertIn(b"File not found", result.stderr)


if __name__ == "__main__":
    sys.exit(testlib.main("warnings_test"))
