#!/usr/bin/env python3
"""The command line as a table of process cases: each form, its exit status,
the first line of what it writes, and that nothing changed in the board (or
in the folder it was started in) where nothing may.

Usage: command_line_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import os
import re
import sys
import tempfile
import shutil
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import IDENTIFICATION, lines, snapshot  # noqa: E402

ROOT = os.path.dirname(testlib.HERE)


def project_version():
    """The version the build takes from project() in CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(quenlark VERSION ([0-9.]+)", f.read()).group(1)


VERSION = project_version().encode()
HELP_FIRST = b"Usage: quenlark [--quiet] [FOLDER]"
CHECK_FIRST = (b"Quenlark " + VERSION
               + b" set-up check: the board as a run reads it; no file is written")
TRY_HELP = b"Try 'quenlark --help' for more information."

DOORS = lines(b"CHESS", b"TW2002")
LOG = lines(b"Executed door: CHESS.BAT", b"Ann Lee logged off at 12-10-94  09:01")

# Where a case starts: in the board, or in an empty folder beside it.
IN_BOARD, ELSEWHERE = "board", "elsewhere"
STDOUT, STDERR = "stdout", "stderr"
# A stop inside an existing board folder: the message goes to standard error,
# and standard output holds the transcript, which repeats it.
STOPPED = "stopped"

# name, arguments ({board} is the board folder's path), where it starts,
# exit status, the stream that carries the first line, that line, whether
# the board may change (a run writes its bulletins).
CASES = [
    ("no argument: the run", [], IN_BOARD, 0, STDOUT, IDENTIFICATION[0], True),
    ("FOLDER: the run there", ["{board}"], ELSEWHERE, 0, STDOUT, IDENTIFICATION[0], True),
    ("-- FOLDER", ["--", "{board}"], ELSEWHERE, 0, STDOUT, IDENTIFICATION[0], True),
    ("--check", ["--check"], IN_BOARD, 0, STDOUT, CHECK_FIRST, False),
    ("--check FOLDER", ["--check", "{board}"], ELSEWHERE, 0, STDOUT, CHECK_FIRST, False),
    ("FOLDER --check", ["{board}", "--check"], ELSEWHERE, 0, STDOUT, CHECK_FIRST, False),
    ("--help", ["--help"], IN_BOARD, 0, STDOUT, HELP_FIRST, False),
    ("-h", ["-h"], IN_BOARD, 0, STDOUT, HELP_FIRST, False),
    ("--help after a folder", ["{board}", "--help"], ELSEWHERE, 0, STDOUT, HELP_FIRST,
     False),
    ("--version", ["--version"], IN_BOARD, 0, STDOUT, b"quenlark (Quenlark) " + VERSION,
     False),
    ("-v", ["-v"], IN_BOARD, 2, STDERR, b"quenlark: invalid option -- 'v'", False),
    # A long option may be shortened to any start that names it alone.
    ("--che", ["--che"], IN_BOARD, 0, STDOUT, CHECK_FIRST, False),
    ("--he", ["--he"], IN_BOARD, 0, STDOUT, HELP_FIRST, False),
    ("--vers", ["--vers"], IN_BOARD, 0, STDOUT, b"quenlark (Quenlark) " + VERSION, False),
    ("--checks", ["--checks"], IN_BOARD, 2, STDERR,
     b"quenlark: unrecognized option '--checks'", False),
    # --quiet: a finished run writes nothing at all.
    ("--quiet", ["--quiet"], IN_BOARD, 0, STDERR, b"", True),
    ("-q FOLDER", ["-q", "{board}"], ELSEWHERE, 0, STDERR, b"", True),
    ("--q FOLDER", ["--q", "{board}"], ELSEWHERE, 0, STDERR, b"", True),
    ("--check --quiet", ["--check", "--quiet"], IN_BOARD, 0, STDERR, b"", False),
    ("an unknown option", ["--bulletins"], IN_BOARD, 2, STDERR,
     b"quenlark: unrecognized option '--bulletins'", False),
    ("an unknown option before --help", ["--x", "--help"], IN_BOARD, 2, STDERR,
     b"quenlark: unrecognized option '--x'", False),
    ("--check with a value", ["--check=."], IN_BOARD, 2, STDERR,
     b"quenlark: option '--check' doesn't allow an argument", False),
    ("two folders", ["{board}", "other"], ELSEWHERE, 2, STDERR,
     b"quenlark: extra operand 'other'", False),
    ("an empty folder name", [""], IN_BOARD, 2, STDERR,
     b"quenlark: the board folder's name is empty", False),
    ("a missing folder", ["{board}/nosuch"], ELSEWHERE, 1, STDERR,
     b"quenlark: cannot enter the board folder '{board}/nosuch': no such folder", False),
    ("a file as the folder", ["{board}/doors.cfg"], ELSEWHERE, 1, STDERR,
     b"quenlark: cannot enter the board folder '{board}/doors.cfg': not a folder", False),
    ("--check in a missing folder", ["--check", "{board}/nosuch"], ELSEWHERE, 1, STDERR,
     b"quenlark: cannot enter the board folder '{board}/nosuch': no such folder", False),
]


def slash_cases():
    """ "/?" asks for help only on Windows; elsewhere it is a folder's name.
    A missing folder written like an option gets a hint on every system."""
    if testlib.WINDOWS:
        # Wine takes "/check" for \check on the board's drive, Z:, the root.
        if os.path.isdir("/check"):
            check = ("/check", ["/check"], IN_BOARD, 1, STOPPED,
                     b"quenlark: File not found (reading quenlark.cfg in %s)"
                     % testlib.shown_folder("/check"), False)
        else:
            check = ("/check", ["/check"], IN_BOARD, 1, STDERR,
                     b"quenlark: cannot enter the board folder '/check': no such folder "
                     b"(options begin with --, as in quenlark --check)", False)
        return [("/?", ["/?"], IN_BOARD, 0, STDOUT, HELP_FIRST, False), check]
    return [(name, [name], IN_BOARD, 1, STOPPED if os.path.isdir(name) else STDERR,
             folder_named(name), False)
            for name in ("/?", "/check")]


def folder_named(path):
    """What a run given PATH as its board folder says first. The machine may
    have such a folder (a checkout under /check, say): then the run enters it
    and misses the settings there, which shows just as well that PATH was
    taken for a folder and not for an option."""
    if not os.path.exists(path):
        return (b"quenlark: cannot enter the board folder '%s': no such folder "
                b"(options begin with --, as in quenlark --check)" % os.fsencode(path))
    if not os.path.isdir(path):
        return b"quenlark: cannot enter the board folder '%s': not a folder" % os.fsencode(path)
    return b"quenlark: File not found (reading quenlark.cfg in %s)" % os.fsencode(path)


class CommandLineForms(unittest.TestCase):

    def board(self):
        board = testlib.Board(self, prefix="quenlark-cli-")
        board.configure()
        board.write("doors.cfg", DOORS)
        board.write("CALLER.LOG", LOG)
        return board

    def test_each_form(self):
        for name, arguments, where, status, stream, first, may_change in (
                CASES + slash_cases()):
            with self.subTest(name):
                board = self.board()
                elsewhere = tempfile.mkdtemp(prefix="quenlark-cli-cwd-")
                self.addCleanup(shutil.rmtree, elsewhere, True)
                args = [a.replace("{board}", board.dir) for a in arguments]
                before, before_elsewhere = snapshot(board.dir), snapshot(elsewhere)
                result = testlib.run(board, args=args,
                                     cwd=board.dir if where == IN_BOARD else elsewhere)
                self.assertEqual(result.returncode, status, result)
                written = result.output if stream == STDOUT else result.stderr
                expected_first = first.replace(b"{board}", os.fsencode(board.dir))
                if stream == STOPPED:
                    # The transcript names the stop; so does standard error,
                    # but on Windows a pipe there is taken for the transcript's
                    # and gets nothing.
                    self.assertIn(expected_first[len(b"quenlark: "):],
                                  result.output.splitlines())
                if stream == STOPPED and testlib.WINDOWS:
                    self.assertEqual(result.stderr, b"")
                else:
                    self.assertEqual(written.splitlines()[0] if written else b"", expected_first)
                if status == 2:
                    self.assertEqual(written.splitlines()[1:], [TRY_HELP])
                if stream == STDERR:
                    self.assertEqual(result.output, b"", "nothing on standard output")
                self.assertEqual(snapshot(elsewhere), before_elsewhere)
                if may_change:
                    # The run worked in the board folder: its bulletins are there.
                    self.assertIn("MONO.BBS", snapshot(board.dir))
                    self.assertIn("ANSI.BBS", snapshot(board.dir))
                else:
                    self.assertEqual(snapshot(board.dir), before)

    def test_a_folder_run_reads_and_writes_there_as_if_started_there(self):
        board = self.board()
        started_there = self.board()
        elsewhere = tempfile.mkdtemp(prefix="quenlark-cli-cwd-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        by_folder = testlib.run(board, args=[board.dir], cwd=elsewhere)
        in_place = testlib.run(started_there)
        self.assertEqual((by_folder.returncode, by_folder.output),
                         (in_place.returncode, in_place.output))
        for name in ("MONO.BBS", "ANSI.BBS"):
            self.assertEqual(board.read(name), started_there.read(name))

    def test_help_names_every_form_and_version_the_licence(self):
        board = self.board()
        help_text = testlib.run(board, args=["--help"]).output
        # The full documentation: the manual page, or the Windows zip's text.
        manual = b"MANUAL.txt" if testlib.WINDOWS else b"man quenlark"
        for form in (b"quenlark --check [--quiet] [FOLDER]", b"-q, --quiet", b"-h, --help",
                     b"--version", manual):
            self.assertIn(form, help_text)
        version = testlib.run(board, args=["--version"]).output
        self.assertIn(b"Copyright (c) 2026 The Quenlark developers", version)
        # A file that each form has: the zip's LICENSE.txt, or the source's
        # LICENSE and the copyright file of the .deb and of an install.
        licence = (b"see LICENSE.txt." if testlib.WINDOWS
                   else b"see LICENSE in the source, or the copyright file of a package.")
        self.assertIn(b"MIT License: free to use, change and pass on; " + licence, version)

    @testlib.not_on_windows("a symbolic link loop: POSIX file system links")
    def test_a_folder_of_looping_links_is_named_as_such(self):
        board = self.board()
        loop = os.path.join(board.dir, "loop")
        os.symlink("loop", loop)
        result = testlib.run(board, args=[loop])
        self.assertEqual(result.returncode, 1, result)
        self.assertEqual(result.stderr.splitlines(), [
            b"quenlark: cannot enter the board folder '%s': its links form a loop"
            % os.fsencode(loop)])

    def test_output_that_cannot_be_written_fails(self):
        # What --help, --version and --check write is all they do: a lost
        # report (a pipe with no reader, a full disk) must not pass as done.
        for arguments in (["--help"], ["--version"], ["--check"]):
            with self.subTest(arguments[0]):
                board = self.board()
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    result = testlib.finish(board, testlib.start(board, stdout=writer,
                                                                 args=arguments))
                finally:
                    os.close(writer)
                self.assertEqual(result.returncode, 1, result)
                self.assertEqual(result.stderr.splitlines(),
                                 [b"quenlark: standard output could not be written"])


if __name__ == "__main__":
    sys.exit(testlib.main("command_line_test"))
