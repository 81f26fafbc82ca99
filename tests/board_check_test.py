#!/usr/bin/env python3
"""quenlark --check as a process: one small board per finding and per note,
each with the line that must stand in the report and the exit status, and
the board unchanged after every check; the example board checks clean.

Usage: board_check_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import os
import resource
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import config, lines, snapshot  # noqa: E402

ROOT = os.path.dirname(testlib.HERE)
BOM = b"\xef\xbb\xbf"

DOORS = [b"CHESS", b"TW2002"]
LOG = lines(b"  Node 1: CONNECT 2400",
            b"  Executed door: C:\\DOORS\\CHESS.BAT",
            b"  Executed door: C:\\DOORS\\TW2002\\TW.BAT",
            b"  Ann Lee logged off at 12-10-94  09:01")


def good_board():
    """The files of a board with no finding: name -> bytes."""
    return {"quenlark.cfg": config(), "doors.cfg": lines(*DOORS), "CALLER.LOG": LOG}


def with_doors(*doors):
    return {"doors.cfg": lines(*doors)}


def lf_alone(data):
    return data.replace(b"\r\n", b"\n")


# name, the files that differ from the good board, the exit status, and the
# report line that must stand in it. A finding gives 1, a note leaves 0.
LF_ENDS = b": its lines end with LF alone, so it reads as one line: save it with CR LF line ends"


def utf16(data):
    return b"\xff\xfe" + data.decode("latin-1").encode("utf-16-le")


CASES = [
    ("quenlark.cfg with LF line ends", {"quenlark.cfg": lf_alone(config())}, 1,
     b"failure: Input past end of file (reading quenlark.cfg: 1 line; its lines end with LF"
     b" alone, save it with CR LF line ends)"),
    ("doors.cfg with LF line ends", {"doors.cfg": lf_alone(lines(*DOORS))}, 1,
     b"failure: " + testlib.lf_door_refusal(1)),
    ("a caller log with LF line ends", {"CALLER.LOG": lf_alone(LOG)}, 1,
     b"finding: CALLER.LOG: %d lines end with LF alone, the first of them line 1, and LF is"
     b" no line end to a run, so each runs on into the next line and the counts are too low:"
     b" save it with CR LF line ends" % LOG.count(b"\n")),
    ("doors.cfg as UTF-16", {"doors.cfg": utf16(lines(*DOORS))}, 1,
     b"failure: " + testlib.unicode_refusal(b"doors.cfg")),
    ("quenlark.cfg as UTF-16 without a mark", {"quenlark.cfg": utf16(config())[2:]}, 1,
     b"failure: " + testlib.unicode_refusal(b"quenlark.cfg")),
    ("doors.cfg as UTF-32 without a mark",
     {"doors.cfg": lines(*DOORS).decode("latin-1").encode("utf-32-le")}, 1,
     b"failure: " + testlib.unicode_refusal(b"doors.cfg", 32)),
    ("quenlark.cfg as UTF-32 with a mark",
     {"quenlark.cfg": config().decode("latin-1").encode("utf-32")}, 1,
     b"failure: " + testlib.unicode_refusal(b"quenlark.cfg", 32)),
    ("doors.cfg as UTF-16 big-endian without a mark",
     {"doors.cfg": lines(*DOORS).decode("latin-1").encode("utf-16-be")}, 1,
     b"failure: " + testlib.unicode_refusal(b"doors.cfg")),
    ("a byte-order mark in doors.cfg", {"doors.cfg": BOM + lines(*DOORS)}, 0,
     b"note: doors.cfg: begins with a UTF-8 byte-order mark, which a run skips"),
    ("a byte-order mark in quenlark.cfg", {"quenlark.cfg": BOM + config()}, 0,
     b"note: quenlark.cfg: begins with a UTF-8 byte-order mark, which a run skips"),
    ("a trailing blank", with_doors(b"CHESS ", b"TW2002"), 1,
     b"finding: doors.cfg line 1 (door 1): the text \"CHESS \" ends with a blank, so it"
     b" counts only lines that hold the blank too: remove the blank"),
    ("a leading blank", with_doors(b"CHESS", b" TW2002"), 1,
     b"finding: doors.cfg line 2 (door 2): the text \" TW2002\" begins with a blank, so it"
     b" counts only lines that hold the blank too: remove the blank"),
    ("one character", with_doors(b"CHESS", b"TW2002", b"C"), 1,
     b"finding: doors.cfg line 3 (door 3): the text \"C\" is one character, so it"
     b" counts no line: give the door a text of two characters or more"),
    ("the same text twice", with_doors(b"CHESS", b"TW2002", b"", b"CHESS"), 1,
     b"finding: doors.cfg line 4 (door 4): the text \"CHESS\" is door 1's too, so both"
     b" count the same lines: remove one of them"),
    ("lines past the 100th",
     with_doors(*(DOORS + [b"DOOR%d" % n for n in range(3, 104)])), 1,
     b"finding: doors.cfg: 3 lines past the 100th, so no door is read from them: keep to"
     b" 100 lines"),
    ("a line past the 100th holding a NUL, counted once",
     {"doors.cfg": lines(*(DOORS + [b"DOOR%d" % n for n in range(3, 101)])) + b"X\0Y\r\n"},
     1, b"finding: doors.cfg: 1 line past the 100th, so no door is read from it: keep to 100"
     b" lines"),
    ("line 100 with LF alone",
     {"doors.cfg": lines(*(DOORS + [b"DOOR%d" % n for n in range(3, 100)])) + b"LAST\n"},
     1, b"failure: " + testlib.lf_door_refusal(100)),
    ("a bulletin folder that does not exist", {"quenlark.cfg": config(mono=b"out/MONO.BBS")},
     1, b"failure: Path not found (writing out/MONO.BBS)" + testlib.missing_folder(b"out")),
    ("a bulletin path naming a folder", {"quenlark.cfg": config(ansi=b".")}, 1,
     b"failure: Path/File access error (writing .)" + testlib.FOLDER_WRITTEN),
    ("a bulletin path naming doors.cfg", {"quenlark.cfg": config(ansi=b"doors.cfg")}, 1,
     b"failure: Bulletin would overwrite an input file (writing doors.cfg)"),
    ("a bulletin path naming the caller log", {"quenlark.cfg": config(mono=b"./CALLER.LOG")},
     1, b"failure: Bulletin would overwrite an input file (writing ./CALLER.LOG)"),
    ("an empty bulletin path", {"quenlark.cfg": config(mono=b"")}, 1,
     b"failure: " + testlib.empty_line(4, b"the MONO bulletin")),
    ("a missing caller log: the run's failure", {"quenlark.cfg": config(log=b"NOSUCH.LOG")},
     1, b"failure: File not found (reading NOSUCH.LOG)"),
    ("a door that counts no line", with_doors(b"CHESS", b"TW2002", b"Chess"), 0,
     b"note: 1 door counted no line: 3 (nobody may have played it; or its text has the"),
    ("doors that count no line", with_doors(b"CHESS", b"TW2002", b"Chess", b"Lord"), 0,
     b"note: 2 doors counted no line: 3, 4 (nobody may have played them; or their texts"),
    ("a text inside another", with_doors(b"CHESS", b"", b"TW2002", b"TW20"), 0,
     b"note: door 4 \"TW20\": stands inside the text of door 3, so the lines of door 3 count"
     b" for door 4 too"),
    ("a 2-character text inside a 3-character one", with_doors(b"CHESS", b"", b"TWX", b"TW"),
     0, b"note: door 4 \"TW\": stands inside the text of door 3, so the lines of door 3 count"
     b" for door 4 too"),
    ("no log-off line", {"CALLER.LOG": LOG.replace(b"logged off at", b"left at")}, 1,
     b"finding: CALLER.LOG: 4 lines and none holds \"logged off at\", so the bulletins show no"
     b" report period: the log may have been emptied before the run; run Quenlark before the"
     b" board's own maintenance empties or rotates it"),
    ("an empty caller log", {"CALLER.LOG": b""}, 1,
     b"finding: CALLER.LOG: empty, so the bulletins show no report period: the log may have"
     b" been emptied before the run; run Quenlark before the board's own maintenance empties"
     b" or rotates it"),
    ("a blank line that leaves a door out", with_doors(b"CHESS", b"TW2002", b"", b"LORD"), 1,
     b"finding: doors.cfg line 3 is blank, so door 4 \"LORD\" beside it is not shown (a"
     b" bulletin row shows only when its left door, an odd line, has a text): put a door text"
     b" on line 3, or move the door there"),
    ("both bulletins one path", {"quenlark.cfg": config(mono=b"B.BBS", ansi=b"B.BBS")}, 1,
     b"finding: quenlark.cfg lines 4 and 5: the MONO and the ANSI bulletin are one file,"
     b" \"B.BBS\", which ends up holding the ANSI bulletin, so MONO callers get its escape"
     b" codes: give each bulletin a path of its own"),
    ("a doors.cfg of NULs alone", {"doors.cfg": b"\0" * 40}, 1,
     b"finding: doors.cfg: no door text at all (the file is empty, or holds only blank lines"
     b" or NULs), so the bulletins list no door: write one door text on each line"),
    ("a caller log turning to LF line ends",
     {"CALLER.LOG": LOG + LOG.replace(b"\r\n", b"\n")}, 1,
     b"finding: CALLER.LOG: %d lines end with LF alone, the first of them line %d, and LF is"
     b" no line end to a run, so each runs on into the next line and the counts are too low:"
     b" save it with CR LF line ends" % (LOG.count(b"\n"), LOG.count(b"\n") + 1)),
    ("door 1's fixed texts",
     {"CALLER.LOG": LOG + lines(b"  Executed door: D:\\WELKAN\\MESST.BAT")}, 0,
     b"note: door 1 \"CHESS\": counted 1 line through its two fixed texts (Executed door:"
     b" C:\\WELKAN\\MESST.BAT, and the same on D:)"),
    ("a title wider than the screen", {"quenlark.cfg": config(title=b"T" * 50)}, 0,
     b"note: quenlark.cfg line 1: the title is 50 characters, so the bulletins' header line"
     b" is 88 columns, wider than a caller's 80-column screen (a title of up to 42 fits)"),
    ("an ANSI bulletin taller than the screen",
     with_doors(*(DOORS + [b"DOOR%d" % n for n in range(3, 41)])), 0,
     b"note: the ANSI bulletin is 28 rows tall with door rows up to door 40, taller than a"
     b" caller's 25-row screen: it fits up to door 34, and from door 35 on its rows fall"
     b" below the screen"),
]


def check(test, board, unprivileged=False):
    """Runs --check in the board; asserts that it changed nothing there."""
    before = snapshot(board.dir)
    if testlib.WINDOWS:
        # The Windows build copies a failure to standard error only where it
        # shows apart from the report, a console or a file of its own, never a
        # pipe that might take both (as a run does): a file here, outside the
        # board.
        with tempfile.TemporaryFile(prefix="quenlark-chk-errors-") as errors:
            result = testlib.finish(board, testlib.start(board, stderr=errors,
                                                         args=["--check"]))
            errors.seek(0)
            result = result._replace(stderr=errors.read())
    else:
        result = testlib.run(board, args=["--check"], unprivileged=unprivileged)
    test.assertEqual(snapshot(board.dir), before, "the check changed the board")
    # The failure a run would stop with also goes to the error stream, as a
    # run's does; nothing else does.
    failures = [row[len(b"failure: "):] for row in result.output.replace(b"\r\n", b"\n")
                .split(b"\n") if row.startswith(b"failure: ")]
    test.assertEqual(result.stderr.replace(b"\r\n", b"\n"),
                     b"quenlark: " + failures[0] + b"\n" if failures else b"")
    if testlib.WINDOWS:
        # The Windows build ends the report's lines with CR LF, every one.
        test.assertNotRegex(result.output, rb"(?<!\r)\n")
        result = result._replace(output=result.output.replace(b"\r\n", b"\n"))
    return result


class Findings(unittest.TestCase):

    def test_each_finding_and_note(self):
        for name, files, status, line in CASES:
            with self.subTest(name):
                board = testlib.Board(self, dict(good_board(), **files), prefix="quenlark-chk-")
                result = check(self, board)
                rows = result.output.split(b"\n")
                # A failure with a path of quenlark.cfg names its line there.
                line = testlib.located(board, testlib.in_board(line, board))
                # A line that ends in ", " is followed by the system's own advice.
                self.assertTrue(line in rows or line.endswith(b", ") and any(
                    row.startswith(line) for row in rows), result.output.decode())
                self.assertEqual(result.returncode, status, result.output.decode())

    def test_a_good_board_has_no_finding(self):
        board = testlib.Board(self, good_board(), prefix="quenlark-chk-")
        result = check(self, board)
        self.assertEqual(result.returncode, 0, result.output.decode())
        self.assertTrue(result.output.endswith(b"\n0 findings, 0 notes\n"), result.output)

    @testlib.not_on_windows("file modes and another user (setpriv) are POSIX; Windows has "
                            "access lists instead")
    def test_a_folder_that_refuses_new_files(self):
        reason = testlib.UnprivilegedProgram.prepare(type(self))
        if reason:
            self.skipTest(reason)
        # The board folder belongs to root (0755): another user cannot add a
        # file to it, though it can read every file.
        board = testlib.Board(self, good_board(), prefix="quenlark-chk-")
        result = check(self, board, unprivileged=os.geteuid() == 0)
        if os.geteuid() != 0:
            os.chmod(board.dir, 0o555)
            self.addCleanup(os.chmod, board.dir, 0o755)
            result = check(self, board)
        for path in (b"MONO.BBS", b"ANSI.BBS"):
            self.assertIn(testlib.located(
                board, b"failure: Path/File access error (writing %s)" % path),
                result.output.split(b"\n"))
        self.assertEqual(result.returncode, 1)


class EveryFinding(unittest.TestCase):

    def test_a_missing_log_and_a_missing_bulletin_folder_both(self):
        files = good_board()
        files["quenlark.cfg"] = config(log=b"NOSUCH.LOG", ansi=b"out/ANSI.BBS")
        files["doors.cfg"] = lines(b"CHESS ", b"TW2002")
        board = testlib.Board(self, files, prefix="quenlark-chk-")
        result = check(self, board)
        rows = result.output.split(b"\n")
        self.assertEqual([row for row in rows if row.startswith((b"failure", b"finding"))], [
            testlib.located(board, b"failure: File not found (reading NOSUCH.LOG)"),
            testlib.located(board, b"failure: Path not found (writing out/ANSI.BBS)"
                            + testlib.missing_folder(b"out")),
            b"finding: doors.cfg line 1 (door 1): the text \"CHESS \" ends with a blank, so it"
            b" counts only lines that hold the blank too: remove the blank",
        ])
        # Without the log the door table holds the texts alone.
        start = rows.index(b"doors.cfg: 2 door(s)")
        self.assertEqual(rows[start + 1:start + 5],
                         [b"door  text", b"   1  \"CHESS \"", b"   2  \"TW2002\"", b""])
        self.assertNotIn(b"Report period", result.output)
        self.assertEqual(rows[-2], b"2 failures, 1 finding, 0 notes")
        self.assertEqual(result.returncode, 1)


    @testlib.not_on_windows("a second hard link: the Windows build replaces a file whole")
    def test_a_bulletin_with_a_second_link_is_a_note(self):
        board = testlib.Board(self, good_board(), prefix="quenlark-chk-")
        board.write("MONO.BBS", b"old\r\n")
        os.link(board.path("MONO.BBS"), board.path("MONO.COPY"))
        result = check(self, board)
        self.assertIn(b"note: quenlark.cfg line 4: the MONO bulletin \"MONO.BBS\" is rewritten in"
                      b" place, not replaced at once by a new file (it has more than one link or"
                      b" another owner, or its folder takes no new file)",
                      result.output.split(b"\n"))
        self.assertEqual(result.returncode, 0, result.output.decode())


    def test_quiet_shows_only_failures_and_findings(self):
        files = good_board()
        files["quenlark.cfg"] = config(log=b"NOSUCH.LOG", title=b"T" * 50)
        files["doors.cfg"] = lines(b"CHESS ", b"TW2002")
        board = testlib.Board(self, files, prefix="quenlark-chk-")
        for option in ("--quiet", "-q"):
            with self.subTest(option):
                result = testlib.run(board, args=["--check", option])
                self.assertEqual(result.output.replace(b"\r\n", b"\n"),
                                 b"failure: File not found (reading NOSUCH.LOG, the caller log"
                                 b" named on line 3 of quenlark.cfg, in " +
                                 testlib.shown_folder(board.dir) + b")\n"
                                 b"finding: doors.cfg line 1 (door 1): the text \"CHESS \" ends"
                                 b" with a blank, so it counts only lines that hold the blank"
                                 b" too: remove the blank\n")
                self.assertEqual(result.returncode, 1)
        # A board with notes alone: nothing at all.
        clean = testlib.Board(self, dict(good_board(), **{
            "quenlark.cfg": config(title=b"T" * 50)}), prefix="quenlark-chk-")
        result = testlib.run(clean, args=["--check", "--quiet"])
        self.assertEqual((result.returncode, result.output, result.stderr), (0, b"", b""))

    def test_bidirectional_controls_are_escaped(self):
        # U+202E (right-to-left override) and U+2066 (left-to-right isolate)
        # in a title and in a bulletin path.
        rlo, lri = "\u202e".encode(), "\u2066".encode()
        files = good_board()
        files["quenlark.cfg"] = config(title=b"Board" + rlo, mono=b"out" + lri + b"/M.BBS")
        board = testlib.Board(self, files, prefix="quenlark-chk-")
        result = check(self, board)
        self.assertNotIn(rlo, result.output)
        self.assertNotIn(lri, result.output)
        rows = result.output.split(b"\n")
        self.assertIn(b"  1 title          \"Board\\xE2\\x80\\xAE\"", rows)
        self.assertIn(b"  4 MONO bulletin  \"out\\xE2\\x81\\xA6/M.BBS\"", rows)


class RootRule(unittest.TestCase):

    @testlib.not_on_windows("file owners are POSIX; Windows has no root")
    def test_as_root_a_board_another_user_owns_fails_as_a_run_would(self):
        if os.geteuid() != 0:
            self.skipTest("the root rule applies only to a run as root")
        board = testlib.Board(self, good_board(), prefix="quenlark-chk-")
        os.chown(board.dir, testlib.NOBODY, testlib.NOBODY)
        refusal = testlib.run(board).output.split(b"\r\n")[-2]
        self.assertTrue(refusal.startswith(b"Refused to run as root: "), refusal)
        result = check(self, board)
        self.assertIn(b"failure: " + refusal, result.output.split(b"\n"),
                      result.output.decode())
        self.assertEqual(result.returncode, 1, result.output.decode())


class NotARegularFile(unittest.TestCase):

    @testlib.not_on_windows("a FIFO: Windows has none in its file system")
    def test_a_fifo_caller_log_is_read_once(self):
        files = good_board()
        del files["CALLER.LOG"]
        board = testlib.Board(self, files, prefix="quenlark-chk-")
        os.mkfifo(board.path("CALLER.LOG"))
        # As root a FIFO is refused, as a run refuses it: the board user's check.
        reason = testlib.UnprivilegedProgram.prepare(type(self))
        if reason:
            self.skipTest(reason)
        board.give_to_nobody()
        before = snapshot(board.dir)
        process = testlib.start(board, args=["--check"], unprivileged=True)
        # Opening blocks until the check has opened the other end.
        with open(board.path("CALLER.LOG"), "wb") as fifo:
            fifo.write(LOG)
        result = testlib.finish(board, process)
        self.assertEqual(snapshot(board.dir), before)
        rows = result.output.split(b"\n")
        self.assertIn(b"Caller log \"CALLER.LOG\": 4 line(s) read", rows)
        self.assertIn(b"note: CALLER.LOG: not a regular file, so it was read once: the first"
                      b" lines that counted are not shown", rows)
        self.assertEqual(result.returncode, 0, result.output.decode())


class Report(unittest.TestCase):

    def test_the_door_table_shows_counts_usage_and_the_first_line(self):
        files = good_board()
        files["doors.cfg"] = lines(b"CHESS", b"TW2002", b"", b"x" * 40)
        files["CALLER.LOG"] = LOG + lines(b"  " + b"y" * 90 + b"x" * 40 + b" end")
        board = testlib.Board(self, files, prefix="quenlark-chk-")
        rows = check(self, board).output.split(b"\n")
        start = rows.index(b"doors.cfg: 3 door(s)")
        self.assertEqual(rows[start + 1:start + 5], [
            b"door  text                      count  usage      first line that counted",
            b"   1  \"CHESS\"                       1  \"1      \"  2: ...ted door: C:\\DOORS\\CHESS",
            b"   2  \"TW2002\"                      1  \"1      \"  3: ...ed door: C:\\DOORS\\TW2002",
            b"   4  \"xxxxxxxxxxxxxxxxxxxx...      1  \"1      \"  5: ...xxxxxxxxxxxxxxxxxxxxxxxx",
        ])
        self.assertIn(b"Caller log \"CALLER.LOG\": 5 line(s) read", rows)
        self.assertIn(b"Report period: \"12-10-94\" to \"12-10-94\"", rows)

    def test_settings_are_quoted_with_blanks_and_control_bytes_visible(self):
        files = good_board()
        files["quenlark.cfg"] = config(title=b" Board\tName ", log=b"CALLER.LOG ")
        files["CALLER.LOG "] = LOG
        board = testlib.Board(self, files, prefix="quenlark-chk-")
        rows = check(self, board).output.split(b"\n")
        self.assertIn(b"  1 title          \" Board\\x09Name \"", rows)
        self.assertIn(b"  3 caller log     \"CALLER.LOG \"", rows)

    @testlib.not_on_windows("the Windows build takes paths in the console's code page")
    def test_paths_show_utf8_names_as_messages_do(self):
        # A folder named in Cyrillic is read as it stands; a control byte or
        # a byte outside UTF-8 still shows as \xNN.
        folder = "\u0432\u044b\u0445".encode()
        files = good_board()
        files["quenlark.cfg"] = config(mono=folder + b"/MONO.BBS", ansi=b"\x1b\xff/A.BBS")
        board = testlib.Board(self, files, prefix="quenlark-chk-")
        os.mkdir(board.path(folder))
        rows = check(self, board).output.split(b"\n")
        self.assertIn(b"  4 MONO bulletin  \"" + folder + b"/MONO.BBS\"", rows)
        self.assertIn(b"  5 ANSI bulletin  \"\\x1B\\xFF/A.BBS\"", rows)
        self.assertIn(testlib.located(board, b"failure: Path not found (writing \\x1B\\xFF/A.BBS)"
                                      + testlib.missing_folder(b"\\x1B\\xFF"), 5), rows)


def with_address_space(limit):
    def apply():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


class LongSettings(unittest.TestCase):
    """The longest door texts: every note quotes a text cut short and names
    doors by number, so the report stays small whatever the texts are; and
    no address-space limit makes the check abort."""

    SELF_SIMILAR = [b"a" * (16384 + 163 * i) + b"b" for i in range(100)]

    def board(self, doors):
        files = good_board()
        files["doors.cfg"] = lines(*doors)
        return testlib.Board(self, files, prefix="quenlark-chk-")

    def test_texts_inside_others_are_named_by_number(self):
        result = check(self, self.board(self.SELF_SIMILAR))
        self.assertEqual(result.returncode, 0, result.output[-2000:])
        rows = result.output.split(b"\n")
        inside = [row for row in rows if b": stands inside the text" in row]
        # Door i's text ends every longer one: 99 notes, one per door.
        self.assertEqual(len(inside), 99)
        later = b", ".join(b"%d" % n for n in range(2, 101))
        self.assertIn(b"note: door 1 \"" + b"a" * 40 + b"\"...: stands inside the texts of"
                      b" doors " + later + b", so the lines of doors " + later +
                      b" count for door 1 too", rows)
        self.assertIn(b"note: door 99 \"" + b"a" * 40 + b"\"...: stands inside the text of"
                      b" door 100, so the lines of door 100 count for door 99 too", rows)
        self.assertLess(len(result.output), 100 * 1024)

    @testlib.not_on_windows("address-space limits (setrlimit) are POSIX")
    def test_no_address_space_limit_aborts_the_check(self):
        probe = self.board(DOORS)
        probe_result = testlib.finish(probe, testlib.start(
            probe, args=["--check"], preexec_fn=with_address_space(64 << 20)))
        if probe_result.returncode != 0:
            self.skipTest("the program cannot run in 64 MiB of address space here "
                          "(an emulator or a sanitizer build)")
        longest = [b"%03d" % k + bytes([65 + k % 26]) * 32764 for k in range(100)]
        for name, doors in (("longest", longest), ("self-similar", self.SELF_SIMILAR)):
            board = self.board(doors)
            outcomes = set()
            for megabytes in list(range(8, 33, 2)) + [64, 98]:
                with self.subTest(name, megabytes=megabytes):
                    result = testlib.finish(board, testlib.start(
                        board, args=["--check"],
                        preexec_fn=with_address_space(megabytes << 20)))
                    self.assertIn(result.returncode, (0, 1), result.stderr[-300:])
                    if result.returncode == 1:
                        self.assertIn(b"quenlark: Out of memory", result.stderr)
                        outcomes.add("out of memory")
                    else:
                        outcomes.add("finished")
            # The sweep reaches both ends.
            self.assertEqual(outcomes, {"finished", "out of memory"}, name)


class ExampleBoard(unittest.TestCase):

    def test_the_example_board_checks_clean(self):
        board = testlib.Board(self, prefix="quenlark-chk-")
        shutil.rmtree(board.dir)
        shutil.copytree(os.path.join(ROOT, "examples", "board"), board.dir)
        result = check(self, board)
        self.assertEqual(result.returncode, 0, result.output.decode())
        rows = result.output.split(b"\n")
        # The note folded to the screen's 80 columns.
        at = rows.index(b"note: 1 door counted no line: 12 (nobody may have played it; or its"
                        b" text has the")
        self.assertEqual(rows[at + 1], b"      wrong case)")
        self.assertFalse([row for row in rows if row.startswith(b"finding:")])
        self.assertEqual(rows[-2], b"0 findings, 2 notes")


if __name__ == "__main__":
    sys.exit(testlib.main("board_check_test"))
