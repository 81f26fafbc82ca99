#!/usr/bin/env python3
"""The run as a process: each case sets up a board in a fresh temporary
directory, runs quenlark there with standard output redirected to a file and
standard input from /dev/null, and checks the redirected stream (the
transcript) byte for byte, the error stream, the exit status, and which files
exist afterwards with which bytes.

Usage: run_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import fcntl
import itertools
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import (ANALYZING, CREATING_ANSI, CREATING_MONO, FINISHED,  # noqa: E402
                     IDENTIFICATION, OVERWRITE, READING_LABEL, START_LABEL, TO_FILE,
                     config, expected_bulletin, lines, read, report, snapshot)

DEADLINE_SECONDS = 60  # only against a hung run; nothing here is timed

# Status lines 1 to 4, shown before the caller log is opened.
HEAD = lines(*IDENTIFICATION, ANALYZING)
TAIL = lines(CREATING_MONO, CREATING_ANSI, FINISHED)


# A gap on line 2, the right of the first row, leaves every door shown (a
# gap on the left of a row is a warning of its own).
DOORS = lines(b"CHESS", b"", b"TW2002", b"Hangman")
LOG = lines(
    b"Executed door: CHESS.BAT",
    b"Joe Smith logged off at 12-09-94  14:23",
    b"Executed door: TW2002",
    b"Ann Lee logged off at 12-10-94  09:01",
)
# What the scan of LOG shows when redirected: a status line only when its
# text changes. The label at the first line (the end date still empty), the
# start date at the first log-off, and the end date at each new one.
LOG_SCAN = lines(READING_LABEL, START_LABEL, b"12-09-94", b"12-09-94", b"12-10-94")
OLD_MONO = b"old mono bulletin\r\n"
OLD_ANSI = b"old ansi bulletin\r\n"


class Board(testlib.Board):
    """A board folder whose stream goes to a file outside it."""

    def __init__(self, test, files=None):
        super().__init__(test, files, prefix="quenlark-run-")

    def start(self, unprivileged=False):
        if testlib.WINDOWS:
            # The Windows build copies a failure to standard error only where
            # it shows apart from the stream, a console or a file of its own,
            # never a pipe that might take both: a file here.
            self.error_file = open(os.path.join(os.path.dirname(self.dir), "errors"), "w+b")
            return testlib.start(self, stdout=TO_FILE, stderr=self.error_file)
        return testlib.start(self, stdout=TO_FILE, unprivileged=unprivileged)

    def finish(self, process):
        result = testlib.finish(self, process, timeout=DEADLINE_SECONDS)
        if testlib.WINDOWS:
            self.error_file.seek(0)
            result = result._replace(stderr=self.error_file.read())
            self.error_file.close()
        return result

    def run(self):
        return self.finish(self.start())


def standard_board(test, **config_fields):
    return Board(test, {"quenlark.cfg": config(**config_fields), "doors.cfg": DOORS,
                        "CALLER.LOG": LOG, "MONO.BBS": OLD_MONO, "ANSI.BBS": OLD_ANSI})


def copy_board(test, name, mono=b"MONO.BBS", ansi=b"ANSI.BBS"):
    """A board of tests/boards, with its bulletin paths set."""
    board = Board(test)
    board.copy_inputs(name)
    board.set_bulletin_paths(mono, ansi)
    return board


def error_copy(stream):
    """What a failure leaves on an error stream of its own: its message line,
    ended as the system ends lines."""
    return b"quenlark: " + stream.split(b"\r\n")[-2] + (b"\r\n" if testlib.WINDOWS else b"\n")


class RunCase(unittest.TestCase):
    def assertRun(self, board, status, stream, changes=None, before=None, warnings=()):
        """Runs the board; `changes` maps names to their new entry (None: gone);
        `warnings`, the texts of the warnings the run gives first."""
        before = snapshot(board.dir) if before is None else before
        got_status, got_stream, stderr = board.run()
        self.assertEqual(got_stream, stream)
        self.assertEqual(got_status, status)
        end = b"\r\n" if testlib.WINDOWS else b"\n"
        self.assertEqual(stderr, b"".join(testlib.warning_line(board, w) + end for w in warnings)
                         + (error_copy(stream) if status == 1 else b""))
        after = dict(before)
        for name, entry in (changes or {}).items():
            if entry is None:
                after.pop(name, None)
            else:
                after[name] = entry
        self.assertEqual(snapshot(board.dir), after)


class FinishedRun(RunCase):
    def test_small_board_stream_and_files(self):
        board = standard_board(self)
        status, stream, stderr = board.run()
        self.assertEqual(stream, HEAD + LOG_SCAN + TAIL)
        self.assertEqual(status, 0)
        self.assertEqual(stderr, b"")
        # Nothing else is left beside the bulletins, no temporary file either.
        self.assertEqual(sorted(os.listdir(board.dir)),
                         ["ANSI.BBS", "CALLER.LOG", "MONO.BBS", "doors.cfg", "quenlark.cfg"])
        mono, ansi = read(board.path("MONO.BBS")), read(board.path("ANSI.BBS"))
        self.assertTrue(mono.startswith(b"@CLS@\r\n  Test BBS - Door Usage 12-09-94 to 12-10-94."))
        self.assertTrue(mono.endswith(b"\r\n\r\n@PAUSE@\r\n"))
        self.assertTrue(ansi.startswith(b"\x1b@CLS@\r\n"))
        self.assertEqual(read(board.path("CALLER.LOG")), LOG)
        self.assertEqual(read(board.path("doors.cfg")), DOORS)
        self.assertEqual(read(board.path("quenlark.cfg")), config())

    def test_golden_board_writes_its_expected_bulletins(self):
        board = copy_board(self, "harbor_light")
        status, stream, _ = board.run()
        self.assertEqual(status, 0)
        self.assertTrue(stream.startswith(HEAD))
        self.assertEqual(stream, HEAD + lines(READING_LABEL, START_LABEL, b"12-01-94",
                                              b"12-01-94", b"12-02-94", b"12-05-94",
                                              b"12-07-94", b"12-09-94") + TAIL)
        self.assertEqual(read(board.path("MONO.BBS")), expected_bulletin("harbor_light", "MONO.BBS"))
        self.assertEqual(read(board.path("ANSI.BBS")), expected_bulletin("harbor_light", "ANSI.BBS"))

    def test_logs_without_dates_or_lines(self):
        cases = [
            # name, log, what the scan shows
            ("empty log", b"", b""),
            ("Ctrl-Z first", b"\x1aJoe logged off at 12-09-94  14:23\r\n", b""),
            # The label once; the end date stays empty, so it is never written.
            ("no logged off at line",
             lines(b"Executed door: CHESS.BAT", b"Joe Logged off at 12-09-94  14:23", b""),
             lines(READING_LABEL)),
            ("last line without a line end", b"Joe logged off at 01-02-95  10:00",
             lines(START_LABEL, b"01-02-95", READING_LABEL, b"01-02-95")),
            ("Ctrl-Z ends the log", lines(b"a logged off at 03-04-95  10:00") + b"\x1a" + LOG,
             lines(START_LABEL, b"03-04-95", READING_LABEL, b"03-04-95")),
            ("one date all through",
             lines(b"x", b"a logged off at 05-06-95  10:00", b"y") * 500,
             lines(READING_LABEL, START_LABEL, b"05-06-95", b"05-06-95")),
        ]
        for name, log, scan in cases:
            with self.subTest(name):
                board = standard_board(self)
                board.write("CALLER.LOG", log)
                status, stream, _ = board.run()
                self.assertEqual(stream, HEAD + scan + TAIL)
                self.assertEqual(status, 0)
                self.assertNotEqual(read(board.path("MONO.BBS")), OLD_MONO)
                self.assertTrue(read(board.path("ANSI.BBS")).startswith(b"\x1b@CLS@\r\n"))

    def test_long_log_gives_a_line_per_new_end_date_to_a_file_and_a_pipe(self):
        # 60 log-off dates with runs of up to thousands of lines between
        # them: the transcript has a line per date, whatever the log's size.
        log, dates = [], []
        for day in range(1, 61):
            date = b"%02d-%02d-94" % (1 + day // 28, 1 + day % 28)
            log += [b"Executed door: CHESS.BAT"] * (day * 997 % 4000)
            log.append(b"Sam Lee logged off at " + date + b"  10:00")
            dates.append(date)
        board = standard_board(self)
        board.write("CALLER.LOG", lines(*log))
        self.assertGreater(len(log), 100000)
        expected = (HEAD + lines(READING_LABEL, START_LABEL, dates[0]) + lines(*dates)
                    + TAIL)
        status, stream, _ = board.run()
        self.assertEqual(status, 0)
        self.assertEqual(stream.count(b"\r\n"), 4 + 3 + 60 + 3)
        self.assertEqual(stream, expected)

        status, got, stderr = testlib.finish(board, testlib.start(board),
                                             timeout=DEADLINE_SECONDS)
        self.assertEqual(status, 0)
        self.assertEqual(stderr, b"")
        self.assertEqual(got, expected)

    def test_a_new_end_date_on_every_line_gives_every_line_in_blocks(self):
        # 30,000 dates, each new: 300 kB of transcript, which goes out in
        # blocks; to a file and to a pipe every line comes, whole and in order.
        dates = [b"%08d" % (20000000 + n) for n in range(30000)]
        board = standard_board(self)
        board.write("CALLER.LOG", lines(*(b"Fred logged off at " + d + b" 10:00h"
                                          for d in dates)))
        expected = (HEAD + lines(START_LABEL, dates[0], READING_LABEL) + lines(*dates)
                    + TAIL)
        status, stream, _ = board.run()
        self.assertEqual(status, 0)
        self.assertEqual(stream, expected)
        status, got, stderr = testlib.finish(board, testlib.start(board),
                                             timeout=DEADLINE_SECONDS)
        self.assertEqual(status, 0)
        self.assertEqual(stderr, b"")
        self.assertEqual(got, expected)

    def test_byte_order_marks_of_the_setting_files_are_skipped(self):
        # A Windows editor's mark before the first line of either file.
        mark = b"\xef\xbb\xbf"
        for which in (["quenlark.cfg"], ["doors.cfg"], ["quenlark.cfg", "doors.cfg"]):
            with self.subTest(" and ".join(which)):
                board = copy_board(self, "harbor_light")
                for name in which:
                    board.write(name, mark + read(board.path(name)))
                status, stream, stderr = board.run()
                self.assertEqual((status, stderr), (0, b""))
                self.assertTrue(stream.endswith(TAIL))
                self.assertEqual(read(board.path("MONO.BBS")),
                                 expected_bulletin("harbor_light", "MONO.BBS"))
                self.assertEqual(read(board.path("ANSI.BBS")),
                                 expected_bulletin("harbor_light", "ANSI.BBS"))

    def test_a_byte_order_mark_of_the_caller_log_is_text(self):
        # Only the setting files are edited by hand; the log is read as it
        # is, and its first line begins with the three bytes. Door 2 holds
        # them too: only a file's very first bytes are skipped.
        board = standard_board(self)
        board.write("doors.cfg", lines(b"CHESS", b"\xef\xbb\xbfExecuted"))
        board.write("CALLER.LOG", b"\xef\xbb\xbf" + LOG)
        status, _, _ = board.run()
        self.assertEqual(status, 0)
        row = (b"  CHESS" + b" " * 24 + b"1      " + b"\xef\xbb\xbfExecuted" + b" " * 18
               + b"1      \r\n")
        self.assertIn(row, read(board.path("MONO.BBS")))

    def test_both_bulletin_paths_one_file_holds_the_ansi_bulletin(self):
        for mono, ansi in [(b"SAME.BBS", b"SAME.BBS"), (b"SAME.BBS", b"./SAME.BBS")]:
            with self.subTest(mono=mono, ansi=ansi):
                board = copy_board(self, "harbor_light", mono, ansi)
                status, stream, _ = board.run()
                self.assertEqual(status, 0)
                self.assertTrue(stream.endswith(TAIL))
                self.assertEqual(read(board.path("SAME.BBS")),
                                 expected_bulletin("harbor_light", "ANSI.BBS"))
                self.assertEqual(sorted(os.listdir(board.dir)),
                                 ["CALLER.LOG", "SAME.BBS", "doors.cfg", "quenlark.cfg"])


FOUR_LINES = (b"Input past end of file (reading quenlark.cfg: it has 4 lines; line 5 names "
              b"the ANSI bulletin)")


class StopBeforeTheScan(RunCase):
    def test_setting_file_failures_leave_only_a_cleared_console(self):
        four_lines = lines(b"Test BBS", b"reserved", b"CALLER.LOG", b"MONO.BBS")
        cases = [
            # name, files, message (FOLDER: the board folder, as the system names it)
            ("quenlark.cfg missing", {}, b"File not found (reading quenlark.cfg in FOLDER)"),
            ("quenlark.cfg missing, doors.cfg there", {"doors.cfg": DOORS},
             b"File not found (reading quenlark.cfg in FOLDER)"),
            ("doors.cfg missing", {"quenlark.cfg": config()},
             b"File not found (reading doors.cfg in FOLDER)"),
            # doors.cfg is absent too: it must not even be opened.
            # How many lines the file has, and what the missing one is for.
            ("four lines", {"quenlark.cfg": four_lines}, FOUR_LINES),
            ("four lines, doors.cfg there", {"quenlark.cfg": four_lines, "doors.cfg": DOORS},
             FOUR_LINES),
            ("Ctrl-Z before line five", {"quenlark.cfg": four_lines + b"\x1aANSI.BBS\r\n"},
             FOUR_LINES),
            # An editor's LF line ends: the file reads as one line; say so.
            ("lines ending in LF alone",
             {"quenlark.cfg": b"T\nr\nCALLER.LOG\nMONO.BBS\nANSI.BBS\n", "doors.cfg": DOORS},
             b"Input past end of file (reading quenlark.cfg: 1 line; its lines end with LF "
             b"alone, save it with CR LF line ends)"),
            ("LF line ends after two lines",
             {"quenlark.cfg": b"T\r\nr\r\nCALLER.LOG\nMONO.BBS\nANSI.BBS\n"},
             b"Input past end of file (reading quenlark.cfg: 3 lines; its lines end with LF "
             b"alone, save it with CR LF line ends)"),
            ("LF line ends after a byte-order mark",
             {"quenlark.cfg": b"\xef\xbb\xbfT\nr\nCALLER.LOG\nMONO.BBS\nANSI.BBS\n"},
             b"Input past end of file (reading quenlark.cfg: 1 line; its lines end with LF "
             b"alone, save it with CR LF line ends)"),
            ("empty quenlark.cfg", {"quenlark.cfg": b""},
             b"Input past end of file (reading quenlark.cfg: it is empty; line 1 holds the "
             b"title)"),
            ("quenlark.cfg a directory", {},
             b"Path/File access error (reading quenlark.cfg in FOLDER): a folder, not a file"),
        ]
        for name, files, message in cases:
            with self.subTest(name):
                board = Board(self, files)
                if name == "quenlark.cfg a directory":
                    os.mkdir(board.path("quenlark.cfg"))
                board.write("CALLER.LOG", LOG)
                folder = testlib.shown_folder(board.dir)
                self.assertRun(board, 1, report(message.replace(b"FOLDER", folder)))

    @testlib.not_on_windows("folder names Windows cannot hold (a trailing blank, a control "
                            "byte) or show in the console's code page (Cyrillic in 437)")
    def test_the_folder_named_is_shown_safely(self):
        # Valid UTF-8 as it is; a blank at the end quoted; an escape escaped.
        cases = [
            # the board folder's name, as the message shows it, quoted
            ("Доска", "Доска".encode(), False),
            ("old board ", b"old board ", True),
            ("a\x1bb", b"a\\x1Bb", False),
        ]
        for name, shown, quoted in cases:
            with self.subTest(name):
                board = Board(self)
                where = board.path(name)
                os.mkdir(where)
                result = testlib.finish(board, testlib.start(board, stdout=TO_FILE, cwd=where),
                                        timeout=DEADLINE_SECONDS)
                self.assertEqual(result.returncode, 1)
                folder = os.fsencode(os.path.realpath(board.dir)) + b"/" + shown
                if quoted:
                    folder = b'"' + folder + b'"'
                self.assertEqual(result.output,
                                 report(b"File not found (reading quenlark.cfg in " + folder
                                        + b")"))


class StopAtTheCallerLog(RunCase):
    def test_caller_log_failures_come_after_status_line_four(self):
        cases = [
            # name, callerLogPath, message
            ("empty path", b"", testlib.empty_line(3, b"the caller log")),
            ("missing log", b"NOLOG.LOG", b"File not found (reading NOLOG.LOG)"),
            ("missing directory", b"logs/CALLER.LOG",
             b"Path not found (reading logs/CALLER.LOG)" + testlib.missing_folder(b"logs")),
            ("a file for a directory", b"CALLER.LOG/CALLER.LOG",
             b"Path not found (reading CALLER.LOG/CALLER.LOG)"),
            ("a directory", b"logdir",
             b"Path/File access error (reading logdir)" + testlib.FOLDER_READ),
            # The path is used as it stands, a blank at either end kept, and
            # shown quoted so the blank can be seen.
            ("leading blank", b" CALLER.LOG", b'File not found (reading " CALLER.LOG")'),
            ("trailing blank", b"CALLER.LOG ", b'File not found (reading "CALLER.LOG ")'),
            # A path can never drive the terminal it is shown on. Windows
            # allows no control character in a file name.
            ("escape in the path", b"\x1b[2J.LOG",
             (b"Bad file name" if testlib.WINDOWS else b"File not found")
             + b" (reading \\x1B[2J.LOG)"),
            ("C1 control in UTF-8", b"\xc2\x9b2J.LOG",
             b"File not found (reading \\xC2\\x9B2J.LOG)"),
            ("a byte outside UTF-8", b"\x9b2J.LOG", b"File not found (reading \\x9B2J.LOG)"),
            # Valid UTF-8 is shown as it is.
            ("a folder in Cyrillic", "Журнал/CALLER.LOG".encode(),
             "Path not found (reading Журнал/CALLER.LOG)".encode()
             + testlib.missing_folder("Журнал".encode())),
        ]
        for name, log_path, message in cases:
            with self.subTest(name):
                if testlib.WINDOWS and name == "trailing blank":
                    self.skipTest("not on Windows: Windows drops a name's trailing blanks, so"
                                  " \"CALLER.LOG \" is CALLER.LOG")
                board = standard_board(self, log=log_path)
                os.mkdir(board.path("logdir"))
                # On POSIX a blank at either end of a path is warned of first.
                warnings = []
                if name.endswith(" blank") and not testlib.WINDOWS:
                    warnings = [b"quenlark.cfg line 3 (the caller log): the path \"%s\" has a "
                                b"blank at its %s, which here is part of the file name, so it "
                                b"names another file: write it as CALLER.LOG"
                                % (log_path, b"start" if name == "leading blank" else b"end")]
                # Both old bulletins stay as they were.
                self.assertRun(board, 1, HEAD + report(testlib.located(board, message, 3)),
                               warnings=warnings)


class StopAtABulletin(RunCase):
    def test_mono_bulletin_failures_come_after_the_whole_scan(self):
        cases = [
            # name, monoBulletinPath, message
            ("missing directory", b"nodir/MONO.BBS",
             b"Path not found (writing nodir/MONO.BBS)" + testlib.missing_folder(b"nodir")),
            ("a file for a directory", b"doors.cfg/MONO.BBS",
             b"Path not found (writing doors.cfg/MONO.BBS)"),
            ("a directory", b"outdir",
             b"Path/File access error (writing outdir)" + testlib.FOLDER_WRITTEN),
            ("empty path", b"", testlib.empty_line(4, b"the MONO bulletin")),
            ("a missing folder in Cyrillic", "Бюллетени/MONO.BBS".encode(),
             "Path not found (writing Бюллетени/MONO.BBS)".encode()
             + testlib.missing_folder("Бюллетени".encode())),
        ]
        for name, mono_path, message in cases:
            with self.subTest(name):
                board = standard_board(self, mono=mono_path)
                os.mkdir(board.path("outdir"))
                # Neither bulletin is created or changed, nothing is left behind.
                self.assertRun(board, 1,
                               HEAD + LOG_SCAN + report(testlib.located(board, message, 4)))

    def test_ansi_bulletin_failure_leaves_the_mono_bulletin_as_it_was(self):
        # Both bulletins are made before either is put in place.
        cases = [
            ("missing directory", b"nodir/ANSI.BBS",
             b"Path not found (writing nodir/ANSI.BBS)" + testlib.missing_folder(b"nodir")),
            ("empty path", b"", testlib.empty_line(5, b"the ANSI bulletin")),
            ("a directory", b"outdir",
             b"Path/File access error (writing outdir)" + testlib.FOLDER_WRITTEN),
        ]
        for (name, ansi_path, message), old_mono in itertools.product(cases, (None, OLD_MONO)):
            with self.subTest(name, old_mono=old_mono is not None):
                board = copy_board(self, "harbor_light", b"MONO.BBS", ansi_path)
                os.mkdir(board.path("outdir"))
                if old_mono is not None:
                    board.write("MONO.BBS", old_mono)
                before = snapshot(board.dir)
                status, stream, _ = board.run()
                self.assertEqual(status, 1)
                # Status line 9, then the report: line 10 never shows.
                self.assertTrue(stream.startswith(HEAD))
                message = testlib.located(board, message, 5)
                self.assertTrue(stream.endswith(lines(CREATING_MONO) + report(message)),
                                stream[-200:])
                self.assertNotIn(CREATING_ANSI, stream)
                self.assertNotIn(FINISHED.strip(), stream)
                self.assertEqual(snapshot(board.dir), before)


class BulletinOverInput(RunCase):
    """A bulletin path naming a file the run reads is refused at its open."""

    def test_refused_whatever_the_spelling(self):
        def symlink(board, target, name):
            os.symlink(target, board.path(name))

        def hardlink(board, target, name):
            os.link(board.path(target), board.path(name))

        cases = [
            # name, which bulletin, path, setup
            ("mono over the caller log", "mono", b"CALLER.LOG", None),
            ("mono over ./CALLER.LOG", "mono", b"./CALLER.LOG", None),
            ("mono over quenlark.cfg", "mono", b"quenlark.cfg", None),
            ("mono over doors.cfg", "mono", b"doors.cfg", None),
            ("mono through a symbolic link", "mono", b"LINK.BBS",
             lambda b: symlink(b, "CALLER.LOG", "LINK.BBS")),
            ("mono through a hard link", "mono", b"HARD.BBS",
             lambda b: hardlink(b, "doors.cfg", "HARD.BBS")),
            ("mono through a directory link", "mono", b"up/quenlark.cfg",
             lambda b: symlink(b, ".", "up")),
            ("ansi over the caller log", "ansi", b"CALLER.LOG", None),
            ("ansi over quenlark.cfg", "ansi", b"quenlark.cfg", None),
            ("ansi over doors.cfg", "ansi", b"doors.cfg", None),
            ("ansi through a symbolic link", "ansi", b"LINK.BBS",
             lambda b: symlink(b, "quenlark.cfg", "LINK.BBS")),
            ("ansi through a hard link", "ansi", b"HARD.BBS",
             lambda b: hardlink(b, "CALLER.LOG", "HARD.BBS")),
        ]
        for name, which, path, setup in cases:
            with self.subTest(name):
                if which == "mono":
                    board = standard_board(self, mono=path)
                else:
                    board = standard_board(self, ansi=path)
                if setup:
                    setup(board)
                message = report(testlib.located(board, OVERWRITE + b" (writing " + path + b")",
                                                 4 if which == "mono" else 5))
                if which == "mono":
                    self.assertRun(board, 1, HEAD + LOG_SCAN + message)
                else:
                    self._check_ansi_refusal(board, message)

    def _check_ansi_refusal(self, board, message):
        before = snapshot(board.dir)
        status, stream, stderr = board.run()
        self.assertEqual(stream, HEAD + LOG_SCAN + lines(CREATING_MONO) + message)
        self.assertEqual(status, 1)
        self.assertEqual(stderr, error_copy(stream))
        # The MONO bulletin too is as it was, and every input.
        self.assertEqual(snapshot(board.dir), before)

    def test_refused_when_the_caller_log_is_read_through_a_link(self):
        board = standard_board(self, log=b"log-link", mono=b"CALLER.LOG")
        os.symlink("CALLER.LOG", board.path("log-link"))
        message = report(testlib.located(board, OVERWRITE + b" (writing CALLER.LOG)", 4))
        self.assertRun(board, 1, HEAD + LOG_SCAN + message)

    def test_refused_by_absolute_path(self):
        board = standard_board(self)
        absolute = os.fsencode(board.path("CALLER.LOG"))
        board.write("quenlark.cfg", config(mono=absolute))
        message = report(testlib.located(board, OVERWRITE + b" (writing " + absolute + b")", 4))
        self.assertRun(board, 1, HEAD + LOG_SCAN + message)


class ErrorStream(RunCase):
    """A failure's message also goes to standard error, unless standard
    output is a terminal or standard error is the same file."""

    def run_with(self, stdout, stderr):
        """The run of a failing board; its stream as it went to `stdout`."""
        board = standard_board(self, log=b"NOLOG.LOG")
        self.message = testlib.located(board, b"File not found (reading NOLOG.LOG)", 3)
        result = testlib.finish(board, testlib.start(board, stdout=stdout, stderr=stderr),
                                timeout=DEADLINE_SECONDS)
        self.assertEqual(result.returncode, 1)
        return result

    def test_apart_the_message_goes_to_both(self):
        for name, stdout in [("output to a file", TO_FILE),
                             ("output to /dev/null", subprocess.DEVNULL),
                             ("output to a pipe", subprocess.PIPE)]:
            with self.subTest(name):
                result = self.run_with(stdout, subprocess.PIPE)
                if stdout is not subprocess.DEVNULL:
                    self.assertEqual(result.output, HEAD + report(self.message))
                # The Windows build gives a pipe no copy, as it cannot tell
                # whether the pipe takes the stream too; a file of its own
                # gets one (every failure case of the Windows suite).
                self.assertEqual(result.stderr, b"" if testlib.WINDOWS
                                 else b"quenlark: " + self.message + b"\n")

    def test_together_the_message_comes_once(self):
        for name, stdout in [("one file", TO_FILE), ("one pipe", subprocess.PIPE)]:
            with self.subTest(name):
                if testlib.WINDOWS and stdout is TO_FILE:
                    self.skipTest("not on Windows under Wine: Wine gives no file identity"
                                  " (GetFileInformationByHandle) for a standard handle")
                result = self.run_with(stdout, subprocess.STDOUT)
                self.assertEqual(result.output, HEAD + report(self.message))

    @testlib.not_on_windows("a terminal (a pty): a Windows console is not one")
    def test_output_to_a_terminal_gives_no_copy(self):
        controller, terminal = testlib.open_pseudo_terminal(self)
        self.addCleanup(os.close, controller)
        try:
            result = self.run_with(terminal, subprocess.PIPE)
        finally:
            os.close(terminal)
        self.assertEqual(result.stderr, b"")
        shown = b""
        while self.message not in shown:
            chunk = os.read(controller, 4096)
            self.assertTrue(chunk, "the report never reached the terminal")
            shown += chunk


def wait_for(condition, what):
    return testlib.wait_for(condition, what, seconds=DEADLINE_SECONDS, pause=0.01)


@testlib.not_on_windows("the break key as a POSIX signal (SIGINT), with FIFOs; on Windows it "
                        "is a console control event")
class BreakKey(RunCase):
    """Ctrl+C stands for the break key: "*Break*" at the cursor, status 130."""

    @classmethod
    def setUpClass(cls):
        cls.reason = testlib.UnprivilegedProgram.prepare(cls)

    def start_on_fifo(self):
        # A run as root reads no FIFO: these runs are the board user's.
        if self.reason:
            self.skipTest(self.reason)
        board = standard_board(self, log=b"FIFO.LOG")
        os.mkfifo(board.path("FIFO.LOG"))
        board.give_to_nobody()
        before = snapshot(board.dir)
        process = board.start(unprivileged=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        # Status lines 1 to 4 are out before the caller log is opened.
        wait_for(lambda: read(board.stream_path) == HEAD, "status lines 1 to 4")
        return board, process, before

    def test_break_while_the_log_is_being_opened(self):
        board, process, before = self.start_on_fifo()
        process.send_signal(signal.SIGINT)
        status, stream, stderr = board.finish(process)
        self.assertEqual(stream, HEAD + lines(b"*Break*"))
        self.assertEqual(status, 130)
        self.assertEqual(stderr, b"")
        self.assertEqual(snapshot(board.dir), before)

    def test_break_between_caller_log_lines(self):
        board, process, before = self.start_on_fifo()
        # Opening the writing end completes the run's open of the log.
        writer = os.open(board.path("FIFO.LOG"), os.O_WRONLY)
        self.addCleanup(os.close, writer)
        os.write(writer, lines(b"Joe logged off at 12-09-94  14:23", b"x"))
        # The run has taken both lines and waits for more.
        wait_for(lambda: testlib.bytes_in_pipe(writer) == 0 and testlib.process_state(process.pid) == "S",
                 "the run to read the lines")
        process.send_signal(signal.SIGINT)
        status, stream, stderr = board.finish(process)
        self.assertEqual(stream, HEAD + lines(START_LABEL, b"12-09-94", READING_LABEL,
                                              b"12-09-94", b"*Break*"))
        self.assertEqual(status, 130)
        self.assertEqual(stderr, b"")
        self.assertEqual(snapshot(board.dir), before)


    def test_break_while_the_log_keeps_coming(self):
        # A writer keeps the log coming without end, so the run is busy with
        # lines rather than waiting in a read when the break key arrives, and
        # only the look between lines can end it.
        board, process, before = self.start_on_fifo()
        writer = os.open(board.path("FIFO.LOG"), os.O_WRONLY)
        try:
            fcntl.fcntl(writer, 1031, 1 << 20)  # F_SETPIPE_SZ: a deeper pipe
        except OSError:
            pass
        chunk = lines(b"Executed door: CHESS.BAT") * 40000
        stop_feeding = threading.Event()

        def feed():
            try:
                while not stop_feeding.is_set():
                    os.write(writer, chunk)
            except BrokenPipeError:
                pass
            finally:
                os.close(writer)

        feeder = threading.Thread(target=feed)
        feeder.start()

        def stop():
            if process.poll() is None:
                process.kill()
                process.wait()
            stop_feeding.set()
            feeder.join()

        self.addCleanup(stop)
        wait_for(lambda: os.path.getsize(board.stream_path) > len(HEAD), "the scan to start")
        process.send_signal(signal.SIGINT)
        status, stream, stderr = board.finish(process)
        self.assertEqual(status, 130)
        self.assertEqual(stderr, b"")
        self.assertTrue(stream.startswith(HEAD))
        # The label once, at the first line; the end date stays empty; the
        # report a line of its own.
        self.assertEqual(stream[len(HEAD):], lines(READING_LABEL, b"*Break*"))
        self.assertEqual(snapshot(board.dir), before)

    def test_break_and_terminate_inside_a_hostile_long_line(self):
        # Door texts that all keep matching a log of "a" without end, one
        # line that never ends: the run still sees the break key and SIGTERM
        # between the pieces of the line. The time from the signal to the
        # run's end is printed, not held to a bound (the bound here is only
        # against a hung run).
        doors = [b"a" * (16384 + 163 * i) + b"b" for i in range(100)]
        cases = [("break key", signal.SIGINT, 130, b"*Break*"),
                 ("SIGTERM", signal.SIGTERM, 143, b"*Terminated*")]
        for name, number, status_wanted, report in cases:
            with self.subTest(case=name):
                if self.reason:
                    self.skipTest(self.reason)
                board = standard_board(self, log=b"FIFO.LOG")
                board.set_doors(doors)
                os.mkfifo(board.path("FIFO.LOG"))
                # A run as root reads no FIFO: the board user's run.
                board.give_to_nobody()
                process = board.start(unprivileged=True)
                writer = os.open(board.path("FIFO.LOG"), os.O_WRONLY)
                chunk = b"a" * (1 << 16)
                stop_feeding = threading.Event()
                fed = [0]

                def feed(writer=writer, stop_feeding=stop_feeding, fed=fed):
                    try:
                        while not stop_feeding.is_set():
                            fed[0] += os.write(writer, chunk)
                    except BrokenPipeError:
                        pass
                    finally:
                        os.close(writer)

                feeder = threading.Thread(target=feed)
                feeder.start()

                def stop(process=process, stop_feeding=stop_feeding, feeder=feeder):
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                    stop_feeding.set()
                    feeder.join()

                self.addCleanup(stop)
                wait_for(lambda: fed[0] > (4 << 20), "the run to take 4 MiB of the line")
                sent = time.monotonic()
                process.send_signal(number)
                status, stream, stderr = board.finish(process)
                print("%s inside a hostile long line answered in %.3f s"
                      % (name, time.monotonic() - sent), file=sys.stderr)
                self.assertEqual(status, status_wanted)
                self.assertEqual(stderr, b"")
                self.assertEqual(stream, HEAD + lines(report))


if __name__ == "__main__":
    sys.exit(testlib.main("run_test"))
