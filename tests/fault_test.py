#!/usr/bin/env python3
"""Real faults for a whole quenlark run: full disks, refused access, the wrong
kind of file, bad names, the break key, a caller log over 4 GiB, a progress
stream nobody reads; bulletins replaced with their owner, mode, ACL,
attributes and links; links followed; a root run another user could steer;
signals, file size and memory limits at the moment a bulletin is written.
Each case checks the message, the exit status, that no input changed, that
earlier bulletins are byte for byte (and owner, mode, ACL and links) what
they were and that no temporary bulletin file is left behind. Cases run as
root and, where it matters, as the unprivileged user nobody.

    python3 tests/fault_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import fcntl
import grp
import concurrent.futures
import os
import pwd
import queue
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import threading
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import (ANALYZING, CREATING_ANSI, CREATING_MONO, FINISHED,  # noqa: E402
                     GUARD_SECONDS, KEY_PROMPT, NOBODY, TEMPORARY_PREFIX, Run, bytes_in_pipe,
                     make_golden, process_state, run, snapshot, temporary_files)

# ---- A board in a temporary directory ----

TITLE = b"Harbor Light BBS"
DOORS = [b"CHESS", b"TW2002", b"Hangman"]
LOG = (b"Connect 2400 bob from Halifax\r\n"
       b"Executed door: CHESS.BAT\r\n"
       b"bob logged off at 12-01-94  14:23\r\n"
       b"Executed door: TW2002.BAT\r\n"
       b"Executed door: CHESS.BAT\r\n"
       b"ann logged off at 12-09-94  10:00\r\n")
COUNTS = {b"CHESS": 2, b"TW2002": 1, b"Hangman": 0}
START, END = b"12-01-94", b"12-09-94"
OLD_MONO = b"An older MONO bulletin, longer than the new one.\r\n" * 40
OLD_ANSI = b"\x1b[0mAn older ANSI bulletin, longer than the new one.\r\n" * 40


class Board(testlib.Board):
    """quenlark.cfg, doors.cfg, a caller log and two old bulletins; the
    bulletins a finished run writes come from the golden model."""

    def __init__(self, test, title=TITLE, log_path=b"caller.log", mono_path=b"mono.bbs",
                 ansi_path=b"ansi.bbs", log=LOG, counts=COUNTS):
        super().__init__(test, prefix="quenlark-fault-")
        self.report = make_golden.Report(title, DOORS, START, END,
                                         [counts.get(d, 0) for d in DOORS])
        self.configure(title=title, log=log_path, mono=mono_path, ansi=ansi_path)
        self.set_doors(DOORS)
        if log is not None and log_path and b"/" not in log_path and len(log_path) < 256:
            self.write(log_path, log)
        for path, old in ((b"mono.bbs", OLD_MONO), (b"ansi.bbs", OLD_ANSI)):
            self.write(path, old)

    def mono(self):
        return self.report.mono()

    def ansi(self):
        return self.report.ansi()


def stalled_on(fd, proc):
    """A condition: the program sleeps while the pipe at `fd` holds more than
    half its capacity, the same amount as at the last look."""
    capacity = fcntl.fcntl(fd, fcntl.F_GETPIPE_SZ)
    last = [-1]

    def condition():
        held = bytes_in_pipe(fd)
        steady, last[0] = held == last[0], held
        return steady and held > capacity // 2 and process_state(proc.pid) == "S"
    return condition


def wait_until(condition, what):
    """Polls until `condition` holds three looks in a row."""
    testlib.wait_for(condition, what, steady=3)


def open_fifo_writer(path, proc):
    """Opens a FIFO for writing once the program has opened it for reading."""
    def opened():
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            if proc.poll() is not None:
                raise AssertionError("quenlark ended before opening the FIFO")
            return None
        os.set_blocking(fd, True)
        return fd

    return testlib.wait_for(opened, "quenlark to open the FIFO", pause=0.01)


def make_full_device(test, path):
    """A character device node at `path` that behaves as /dev/full (Linux's
    major 1, minor 7), made in the test's own folder."""
    if not sys.platform.startswith("linux"):
        test.skipTest("the full device's number is Linux's")
    if os.geteuid() != 0:
        test.skipTest("making a device node needs root (running as uid %d)" % os.geteuid())
    os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 7))


class FaultCase(unittest.TestCase):
    maxDiff = 2000

    def for_board_user(self, board):
        """Gives `board` to nobody for a run as that user (a run as root reads
        no FIFO); skips the case where no such run is possible."""
        cls = type(self)
        if "_board_user_reason" not in cls.__dict__:
            cls._board_user_reason = testlib.UnprivilegedProgram.prepare(cls)
        if cls._board_user_reason:
            self.skipTest(cls._board_user_reason)
        board.give_to_nobody()

    def assertStopped(self, board, before, run_result, message, after_status,
                      changed=None, status=1, extra_roots=()):
        """The run ended with `message` after the status line `after_status`
        (None: before any status line), changed only `changed`, left no
        temporary file."""
        changed = changed or {}
        self.assertEqual(run_result.returncode, status, run_result.output[-400:])
        out = run_result.output
        message = testlib.located(board, message)
        if message == b"*Break*":
            # Redirected, the report ends its line, as every transcript line does.
            self.assertTrue(out.endswith(b"*Break*\r\n"), out[-200:])
        else:
            self.assertTrue(out.endswith(b"\r\n" + message + b"\r\n"), out[-400:])
            if after_status is None:
                self.assertNotIn(ANALYZING, out)
            else:
                self.assertTrue(out.endswith(after_status + b"\r\n\r\n" + message + b"\r\n"),
                                out[-400:])
        self.assertNotIn(KEY_PROMPT, out)
        self.assertUnchangedBut(board, before, changed)
        self.assertEqual(temporary_files(board.dir, *extra_roots), [])

    def assertUnchangedBut(self, board, before, changed):
        now = snapshot(board.dir)
        expected = dict(before)
        for name, data in changed.items():
            key = os.fsdecode(name)
            self.assertIn(key, now, "missing " + key)
            self.assertEqual(board.read(name), data, key)
            expected[key] = now[key]
        self.assertEqual(now, expected)

    def assertFinished(self, board, run_result):
        self.assertEqual(run_result.returncode, 0, run_result.output[-400:])
        self.assertEqual(temporary_files(board.dir), [])


# ---- Full disks ----

class FullDisk(FaultCase):
    def test_full_device_as_bulletin(self):
        # A full-disk device node of the test's own, in the board folder (the
        # machine's own device files are never named as a bulletin).
        cases = [
            ("MONO", dict(mono_path=b"full.bbs"), CREATING_MONO),
            ("ANSI", dict(ansi_path=b"full.bbs"), CREATING_ANSI),
        ]
        for name, paths, after in cases:
            with self.subTest(name):
                board = Board(self, **paths)
                try:
                    os.mknod(board.path("full.bbs"), stat.S_IFCHR | 0o666, os.makedev(1, 7))
                except PermissionError:
                    self.skipTest("making a device node needs root")
                before = snapshot(board.dir)
                result = run(board)
                self.assertStopped(board, before, result, b"Disk full (writing full.bbs)",
                                   after, None)

    def mount_small_disk(self, board):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root (running as uid %d)"
                          % os.geteuid())
        if shutil.which("mount") is None:
            self.skipTest("no mount command on this system")
        disk = board.path(b"disk")
        os.mkdir(disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs",
                                  disk], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: "
                          + mounted.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", "-l", disk])
        return disk

    def test_small_disk_fills_up_in_the_middle_of_a_bulletin(self):
        # A long title makes each bulletin about 20 KiB; the disk keeps only
        # 8 KiB free, so the write stops part way through.
        title = b"The Lighthouse at the End of the Long Harbor Wall BBS " * 370
        cases = [("MONO", b"disk/mono.bbs", b"ansi.bbs", CREATING_MONO),
                 ("ANSI", b"mono.bbs", b"disk/ansi.bbs", CREATING_ANSI)]
        for name, mono_path, ansi_path, after in cases:
            with self.subTest(name):
                board = Board(self, title=title, mono_path=mono_path, ansi_path=ansi_path)
                disk = self.mount_small_disk(board)
                old = OLD_MONO if name == "MONO" else OLD_ANSI
                board.write(b"disk/" + (b"mono.bbs" if name == "MONO" else b"ansi.bbs"), old)
                free = os.statvfs(disk)
                room = free.f_bavail * free.f_frsize
                filler = max(0, room - 8192)
                board.write(b"disk/filler", b"\xff" * filler)
                free = os.statvfs(disk)
                room = free.f_bavail * free.f_frsize
                bulletin = board.mono() if name == "MONO" else board.ansi()
                self.assertLess(0, room)
                self.assertLess(room, len(bulletin))
                before = snapshot(board.dir)
                result = run(board)
                changed = None  # a full disk at the ANSI bulletin keeps the MONO one too
                self.assertStopped(board, before, result,
                                   b"Disk full (writing " + (mono_path if name == "MONO"
                                                             else ansi_path) + b")",
                                   after, changed)


# ---- Refused access, as a user without rights ----

@testlib.not_on_windows("file modes and another user (setpriv) are POSIX; Windows has "
                        "access lists instead")
class RefusedAccess(FaultCase):
    @classmethod
    def setUpClass(cls):
        cls.reason = testlib.UnprivilegedProgram.prepare(cls)

    def setUp(self):
        if self.reason:
            self.skipTest(self.reason)

    def board(self, **paths):
        board = Board(self, **paths)
        if os.geteuid() == 0:
            for directory, subdirectories, files in os.walk(board.dir):
                for name in [directory] + [os.path.join(directory, n) for n in files]:
                    os.chown(name, NOBODY, NOBODY)
        return board

    def test_refused_access(self):
        # (case, paths, file to refuse, its mode, message, status before); a
        # refused ANSI bulletin leaves the MONO one as it was too.
        cases = [
            # A read-only bulletin: the message says so and how to allow it.
            ("read-only MONO bulletin", {}, b"mono.bbs", 0o444,
             b"Path/File access error (writing mono.bbs)" + read_only_hint(b"mono.bbs"),
             END),
            ("read-only ANSI bulletin", {}, b"ansi.bbs", 0o444,
             b"Path/File access error (writing ansi.bbs)" + read_only_hint(b"ansi.bbs"),
             CREATING_MONO),
            ("unreadable caller log", {}, b"caller.log", 0o000,
             b"Path/File access error (reading caller.log)", ANALYZING),
            ("unreadable quenlark.cfg", {}, b"quenlark.cfg", 0o000,
             b"Path/File access error (reading quenlark.cfg in FOLDER)", None),
            ("unreadable doors.cfg", {}, b"doors.cfg", 0o200,
             b"Path/File access error (reading doors.cfg in FOLDER)", None),
            ("new MONO bulletin in a locked directory", dict(mono_path=b"out/mono.bbs"),
             b"out", 0o555, b"Path/File access error (writing out/mono.bbs)", END),
            ("new ANSI bulletin in a locked directory", dict(ansi_path=b"out/ansi.bbs"),
             b"out", 0o555, b"Path/File access error (writing out/ansi.bbs)",
             CREATING_MONO),
        ]
        for name, paths, refused, mode, message, after in cases:
            with self.subTest(name):
                board = self.board(**paths)
                if refused == b"out":
                    os.mkdir(board.path(b"out"))
                os.chmod(board.path(refused), mode)
                self.addCleanup(os.chmod, board.path(refused), 0o755)
                before = snapshot(board.dir)
                result = run(board, unprivileged=True)
                message = message.replace(b"FOLDER", in_folder(board))
                self.assertStopped(board, before, result, message, after,
                                   None)

    def test_old_bulletin_in_a_locked_directory_is_rewritten_in_place(self):
        # The folder takes no new file, but the bulletin itself may be written.
        board = self.board(mono_path=b"out/mono.bbs")
        os.mkdir(board.path(b"out"))
        board.write(b"out/mono.bbs", OLD_MONO)
        os.chmod(board.path(b"out/mono.bbs"), 0o666)
        old_inode = os.stat(board.path(b"out/mono.bbs")).st_ino
        os.chmod(board.path(b"out"), 0o555)
        self.addCleanup(os.chmod, board.path(b"out"), 0o755)
        before = snapshot(board.dir)
        result = run(board, unprivileged=True)
        self.assertFinished(board, result)
        self.assertUnchangedBut(board, before, {b"out/mono.bbs": board.mono(),
                                                b"ansi.bbs": board.ansi()})
        self.assertEqual(os.stat(board.path(b"out/mono.bbs")).st_ino, old_inode)
        self.assertEqual(stat.S_IMODE(os.stat(board.path(b"out/mono.bbs")).st_mode), 0o666)


def in_folder(board):
    """The board folder as a setting file's message names it."""
    return testlib.shown_folder(board.dir)


# ---- The wrong kind of file, bad names, missing directories ----

def read_only_hint(path):
    """What a refused read-only bulletin's message adds."""
    if testlib.WINDOWS:
        return b": the file is read-only; allow writing it with attrib -r " + path
    return b": the file is read-only; allow writing it with chmod u+w " + path


class WrongFile(FaultCase):
    @testlib.not_on_windows("file owners, groups and modes: POSIX")
    def test_a_bulletin_another_user_and_group_may_write(self):
        # Mode 0464: its owner may only read it, its group may write it; a
        # run by a user who is neither may not write it, and the file is not
        # read-only: the hint must say who may write it, not "chmod u+w".
        if os.geteuid() != 0:
            self.skipTest("files of other users need root")
        board = Board(self)
        self.for_board_user(board)
        os.chown(board.path(b"mono.bbs"), 4242, 4242)
        os.chmod(board.path(b"mono.bbs"), 0o464)
        before = snapshot(board.dir)
        result = run(board, unprivileged=True)
        self.assertStopped(board, before, result,
                           b"Path/File access error (writing mono.bbs): this user may not "
                           b"write the file; let it (chmod, chown), or run as the file's "
                           b"owner", END)
        self.assertNotIn(b"read-only", result.output)

    def test_directory_named_as_each_file(self):
        cases = [
            (b"quenlark.cfg", {}, b"Path/File access error (reading quenlark.cfg in FOLDER)"
             b": a folder, not a file", None),
            (b"doors.cfg", {}, b"Path/File access error (reading doors.cfg in FOLDER)"
             b": a folder, not a file", None),
            (b"caller.log", {},
             b"Path/File access error (reading caller.log)" + testlib.FOLDER_READ, ANALYZING),
            (b"mono.bbs", {},
             b"Path/File access error (writing mono.bbs)" + testlib.FOLDER_WRITTEN, END),
            (b"ansi.bbs", {},
             b"Path/File access error (writing ansi.bbs)" + testlib.FOLDER_WRITTEN,
             CREATING_MONO),
        ]
        for name, paths, message, after in cases:
            with self.subTest(os.fsdecode(name)):
                board = Board(self, **paths)
                board.remove(name)
                os.mkdir(board.path(name))
                before = snapshot(board.dir)
                result = run(board)
                message = message.replace(b"FOLDER", in_folder(board))
                self.assertStopped(board, before, result, message, after,
                                   None)
                self.assertEqual(os.listdir(board.path(name)), [])

    @testlib.not_on_windows("a FIFO: Windows has none in its file system")
    def test_fifo_as_caller_log(self):
        board = Board(self, log_path=b"calls.fifo", log=None)
        fifo = board.path(b"calls.fifo")
        os.mkfifo(fifo)
        self.for_board_user(board)
        proc = testlib.start(board, stderr=subprocess.DEVNULL, unprivileged=True)
        try:
            fd = open_fifo_writer(fifo, proc)
            with os.fdopen(fd, "wb") as writer:
                writer.write(LOG)
            out, _ = proc.communicate(timeout=GUARD_SECONDS)
        finally:
            proc.kill()
            proc.wait()
        self.assertFinished(board, Run(proc.returncode, out))
        self.assertTrue(out.endswith(FINISHED + b"\r\n"), out[-200:])
        self.assertEqual(board.read(b"mono.bbs"), board.mono())
        self.assertEqual(board.read(b"ansi.bbs"), board.ansi())

    @testlib.not_on_windows("a FIFO: Windows has none in its file system")
    def test_fifo_as_bulletin(self):
        for which in (b"mono", b"ansi"):
            with self.subTest(os.fsdecode(which)):
                fifo_name = which + b".fifo"
                paths = {which.decode() + "_path": fifo_name}
                board = Board(self, **paths)
                fifo = board.path(fifo_name)
                os.mkfifo(fifo)
                received = []

                def read_all():
                    with open(fifo, "rb") as f:
                        received.append(f.read())

                reader = threading.Thread(target=read_all, daemon=True)
                reader.start()
                result = run(board)
                reader.join(GUARD_SECONDS)
                self.assertFinished(board, result)
                expected = board.mono() if which == b"mono" else board.ansi()
                self.assertEqual(received, [expected])
                other = b"ansi.bbs" if which == b"mono" else b"mono.bbs"
                self.assertEqual(board.read(other),
                                 board.ansi() if which == b"mono" else board.mono())
                self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))

    def test_bad_paths(self):
        long_name = b"n" * 300
        # (case, paths, message, status before)
        cases = [
            ("300-byte caller log name", dict(log_path=long_name),
             b"Bad file name (reading " + long_name + b")", ANALYZING),
            ("300-byte MONO name", dict(mono_path=long_name),
             b"Bad file name (writing " + long_name + b")", END),
            ("300-byte ANSI name", dict(ansi_path=long_name),
             b"Bad file name (writing " + long_name + b")", CREATING_MONO),
            ("300-byte MONO directory", dict(mono_path=long_name + b"/mono.bbs"),
             b"Bad file name (writing " + long_name + b"/mono.bbs)", END),
            ("missing caller log directory", dict(log_path=b"nodir/caller.log"),
             b"Path not found (reading nodir/caller.log)" + testlib.missing_folder(b"nodir"),
             ANALYZING),
            ("missing MONO directory", dict(mono_path=b"nodir/mono.bbs"),
             b"Path not found (writing nodir/mono.bbs)" + testlib.missing_folder(b"nodir"),
             END),
            ("missing ANSI directory", dict(ansi_path=b"nodir/ansi.bbs"),
             b"Path not found (writing nodir/ansi.bbs)" + testlib.missing_folder(b"nodir"),
             CREATING_MONO),
            ("missing folder two deep", dict(log_path=b"nodir/deeper/caller.log"),
             b"Path not found (reading nodir/deeper/caller.log)"
             + testlib.missing_folder(b"nodir"), ANALYZING),
        ]
        for name, paths, message, after in cases:
            with self.subTest(name):
                board = Board(self, **paths)
                before = snapshot(board.dir)
                result = run(board)
                self.assertStopped(board, before, result, message, after,
                                   None)
                self.assertFalse(os.path.exists(board.path(b"nodir")))

    def test_empty_paths(self):
        cases = [("caller log", dict(log_path=b""), (3, b"the caller log"), ANALYZING),
                 ("MONO", dict(mono_path=b""), (4, b"the MONO bulletin"), END),
                 ("ANSI", dict(ansi_path=b""), (5, b"the ANSI bulletin"), CREATING_MONO)]
        for name, paths, (line, what), after in cases:
            with self.subTest(name):
                board = Board(self, **paths)
                before = snapshot(board.dir)
                result = run(board)
                self.assertEqual(result.returncode, 1, result.output[-300:])
                lines = result.output.split(b"\r\n")
                self.assertEqual(lines[-1], b"")
                self.assertEqual(lines[-3], b"")
                self.assertEqual(lines[-4], after)
                self.assertEqual(lines[-2], testlib.empty_line(line, what))
                self.assertUnchangedBut(board, before,
                                        {})
                self.assertEqual(temporary_files(board.dir), [])


# ---- The break key, for real ----

# Log-offs whose dates take turns, so the end date changes at every one and
# the redirected transcript gets a line for each: progress by the megabyte.
TURNS = b"bob logged off at 12-05-94  22:10\r\nann logged off at 12-09-94  10:00\r\n"


def large_log(path, megabytes, calm_start=0):
    """A log of `megabytes` whose end date changes twice in every 183 bytes,
    so its transcript fills a pipe soon; the first `calm_start` bytes keep one
    date (a log whose first bytes change it that often is read on one
    thread)."""
    calls = (b"Connect 9600 caller from Dartmouth\r\n"
             b"Executed door: TW2002.BAT\r\n"
             b"Read bulletin 3 and left a message for the sysop\r\n")
    block = (calls + TURNS) * 9000
    with open(path, "wb") as f:
        f.write(LOG)
        f.write(calls * (calm_start // len(calls) + 1))
        written = 0
        while written < megabytes << 20:
            f.write(block)
            written += len(block)


@testlib.not_on_windows("the break key as a POSIX signal (SIGINT), some with FIFOs; on Windows "
                        "it is a console control event")
class BreakKey(FaultCase):
    def test_break_while_scanning_a_large_log(self):
        # The progress goes to a pipe nobody reads yet, so the scan stalls in
        # the middle of the log until the break key is in.
        board = Board(self)
        large_log(board.path(b"caller.log"), 256)
        before = snapshot(board.dir)
        proc = testlib.start(board, stderr=subprocess.DEVNULL)
        try:
            out_fd = proc.stdout.fileno()
            wait_until(stalled_on(out_fd, proc), "the progress pipe filling up")
            proc.send_signal(signal.SIGINT)
            out, _ = proc.communicate(timeout=GUARD_SECONDS)
        finally:
            proc.kill()
            proc.wait()
        self.assertNotIn(CREATING_MONO, out)
        self.assertIn(b"Reading Data From:", out)
        self.assertStopped(board, before, Run(proc.returncode, out), b"*Break*", None,
                           status=130)

    def test_break_and_sigterm_during_a_parallel_scan(self):
        # A log over the parallel scan's threshold, on two processors or
        # more: the workers scan ahead while the progress pipe, unread, holds
        # the merge; a stop must end them all and write nothing.
        if len(os.sched_getaffinity(0)) < 2:
            self.skipTest("one processor: the scan runs on one thread")
        cases = [("break key", signal.SIGINT, 130, b"*Break*"),
                 ("SIGTERM", signal.SIGTERM, 143, b"*Terminated*")]
        board = Board(self)
        large_log(board.path(b"caller.log"), 128, calm_start=1 << 20)
        for name, number, status, report in cases:
            with self.subTest(name):
                before = snapshot(board.dir)
                proc = testlib.start(board, stderr=subprocess.DEVNULL)
                try:
                    wait_until(stalled_on(proc.stdout.fileno(), proc),
                               "the progress pipe filling up")
                    threads = len(os.listdir("/proc/%d/task" % proc.pid))
                    proc.send_signal(number)
                    out, _ = proc.communicate(timeout=GUARD_SECONDS)
                finally:
                    proc.kill()
                    proc.wait()
                self.assertGreater(threads, 1, "the scan ran on one thread")
                self.assertEqual(proc.returncode, status, out[-200:])
                self.assertIn(b"Reading Data From:", out)
                self.assertNotIn(CREATING_MONO, out)
                self.assertTrue(out.endswith(b"\r\n" + report + b"\r\n"), out[-200:])
                self.assertUnchangedBut(board, before, {})
                self.assertEqual(temporary_files(board.dir), [])

    def test_break_while_the_log_is_read_from_a_slow_fifo(self):
        board = Board(self, log_path=b"calls.fifo", log=None)
        fifo = board.path(b"calls.fifo")
        os.mkfifo(fifo)
        self.for_board_user(board)
        before = snapshot(board.dir)
        with tempfile.TemporaryFile() as out_file:
            proc = testlib.start(board, stdout=out_file, stderr=subprocess.DEVNULL,
                                 unprivileged=True)
            try:
                fd = open_fifo_writer(fifo, proc)
                os.write(fd, LOG[:60])
                wait_until(lambda: bytes_in_pipe(fd) == 0 and process_state(proc.pid) == "S",
                           "the log read up to what was fed")
                proc.send_signal(signal.SIGINT)
                proc.wait(timeout=GUARD_SECONDS)
                os.close(fd)
            finally:
                proc.kill()
                proc.wait()
            out_file.seek(0)
            out = out_file.read()
        self.assertNotIn(CREATING_MONO, out)
        self.assertStopped(board, before, Run(proc.returncode, out), b"*Break*", None,
                           status=130)

    def test_break_while_a_bulletin_is_written(self):
        # The bulletin is a FIFO with a one-page buffer that is opened but never
        # read: the write blocks part way through the bulletin.
        title = b"A Title Long Enough To Fill The Pipe " * 400
        for which in (b"mono", b"ansi"):
            with self.subTest(os.fsdecode(which)):
                fifo_name = which + b".fifo"
                board = Board(self, title=title, **{which.decode() + "_path": fifo_name})
                fifo = board.path(fifo_name)
                os.mkfifo(fifo)
                reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                self.addCleanup(os.close, reader)
                fcntl.fcntl(reader, fcntl.F_SETPIPE_SZ, 4096)
                capacity = fcntl.fcntl(reader, fcntl.F_GETPIPE_SZ)
                before = snapshot(board.dir)
                proc = testlib.start(board, stderr=subprocess.DEVNULL)
                try:
                    wait_until(lambda: bytes_in_pipe(reader) == capacity and
                               process_state(proc.pid) == "S", "the bulletin FIFO filling up")
                    proc.send_signal(signal.SIGINT)
                    try:
                        out, _ = proc.communicate(timeout=30)
                    except subprocess.TimeoutExpired:
                        self.fail("the break key did not stop a run blocked writing a bulletin")
                finally:
                    proc.kill()
                    proc.wait()
                self.assertIn(CREATING_MONO if which == b"mono" else CREATING_ANSI, out)
                self.assertStopped(board, before, Run(proc.returncode, out), b"*Break*", None,
                                   status=130)


# ---- A caller log over 4 GiB ----

class HugeLog(FaultCase):
    def test_sparse_log_over_four_gib_is_read_to_its_end(self):
        head = b"Executed door: CHESS.BAT\r\nbob logged off at 12-01-94  14:23\r\n"
        # The hole's NULs are dropped: it reads as one line that ends in
        # "Hangman", its only text, more than 4 GiB into the file.
        tail = (b"Hangman\r\nExecuted door: CHESS.BAT and TW2002\r\n"
                b"ann logged off at 12-09-94  10:00\r\n")
        board = Board(self, log=b"", counts={b"CHESS": 2, b"TW2002": 1, b"Hangman": 1})
        size = (4 << 30) + 123457
        with open(board.path(b"caller.log"), "r+b") as f:
            f.write(head)
            f.truncate(size)
            f.seek(size - len(tail))
            f.write(tail)
        before = snapshot(board.dir)
        with tempfile.TemporaryFile() as out_file:
            result = run(board, stdout=out_file, timeout=1800)
            out_file.seek(0)
            out = out_file.read()
        self.assertFinished(board, Run(result.returncode, out))
        # The transcript: the label at the first line, then each new date.
        self.assertTrue(out.endswith(ANALYZING + b"\r\nReading Data From:  \r\n"
                                     b"Log Start Date Is: \r\n12-01-94\r\n12-01-94\r\n"
                                     b"12-09-94\r\n" + CREATING_MONO + b"\r\n" +
                                     CREATING_ANSI + b"\r\n" + FINISHED + b"\r\n"), out)
        self.assertUnchangedBut(board, before, {b"mono.bbs": board.mono(),
                                                b"ansi.bbs": board.ansi()})


# ---- Progress output that nobody takes ----

class LostProgress(FaultCase):
    def test_closed_pipe_does_not_stop_the_bulletins(self):
        # Megabytes of progress: the run is still going when the pipe closes.
        log = LOG + (b"Executed door: Hangman.BAT\r\n" + TURNS) * 200_000
        board = Board(self, log=log, counts={b"CHESS": 2, b"TW2002": 1, b"Hangman": 200_000})
        proc = testlib.start(board, stderr=subprocess.DEVNULL)
        try:
            first = proc.stdout.readline()
            wait_until(stalled_on(proc.stdout.fileno(), proc), "the progress pipe filling up")
            self.assertIsNone(proc.poll())
            proc.stdout.close()
            proc.wait(timeout=GUARD_SECONDS)
        finally:
            proc.kill()
            proc.wait()
        self.assertTrue(first.startswith(b"Quenlark"), first)
        self.assertFinished(board, Run(proc.returncode, b""))
        self.assertEqual(board.read(b"mono.bbs"), board.mono())
        self.assertEqual(board.read(b"ansi.bbs"), board.ansi())

    @testlib.not_on_windows("a terminal that hangs up (a pty): a Windows console does not")
    def test_terminal_that_goes_away_does_not_stop_the_bulletins(self):
        # The program's terminal is a pseudo-terminal whose far side the test
        # closes while the program waits for its caller log: a hang-up.
        board = Board(self, log_path=b"calls.fifo", log=None)
        fifo = board.path(b"calls.fifo")
        os.mkfifo(fifo)
        master, slave = testlib.open_pseudo_terminal(self)

        def own_the_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.for_board_user(board)
        proc = testlib.start(board, stdin=slave, stdout=slave, stderr=slave,
                             preexec_fn=own_the_terminal, unprivileged=True)
        os.close(slave)
        try:
            shown = b""
            while ANALYZING not in shown:
                chunk = os.read(master, 4096)
                self.assertTrue(chunk, "the terminal closed before the scan began")
                shown += chunk
            os.close(master)
            fd = open_fifo_writer(fifo, proc)
            with os.fdopen(fd, "wb") as writer:
                writer.write(LOG)
            proc.wait(timeout=GUARD_SECONDS)
        finally:
            proc.kill()
            proc.wait()
        self.assertFinished(board, Run(proc.returncode, b""))
        self.assertEqual(board.read(b"mono.bbs"), board.mono())
        self.assertEqual(board.read(b"ansi.bbs"), board.ansi())

    def test_full_disk_as_standard_output(self):
        board = Board(self)
        device = os.path.join(os.path.dirname(board.dir), "full.dev")
        make_full_device(self, device)
        with open(device, "wb") as full:
            result = run(board, stdout=full)
        self.assertFinished(board, result)
        self.assertEqual(board.read(b"mono.bbs"), board.mono())
        self.assertEqual(board.read(b"ansi.bbs"), board.ansi())

# ---- A caller log changed while it is read ----

class LogChangedWhileRead(FaultCase):
    """The board (or its maintenance) changes the caller log while the run
    reads it: held at its progress pipe, mid-scan, the run meets each."""

    APPENDED = b"Executed door: Hangman.BAT\r\n" * 1000

    def test_each_change_while_the_log_is_read(self):
        def shrink(path):
            os.truncate(path, os.path.getsize(path) // 2)

        def write_over(path):
            with open(path, "r+b") as f:
                f.seek(len(LOG))
                f.write(b"\0" * 4096)

        def replace(path):
            os.rename(path, path + b".1")
            testlib.write(path, LOG)

        def append(path):
            with open(path, "ab") as f:
                f.write(self.APPENDED)

        stopped = b"Path/File access error (reading caller.log): %s, so its counts would be " \
                  b"wrong; both bulletins are left as they were"
        # (change, message or None for a finished run, warning)
        cases = [
            ("shrank", shrink, stopped % b"it shrank while it was read", None),
            ("written over", write_over, stopped % b"it was written over while it was read",
             None),
            ("rotated away", replace, None,
             b"quenlark: warning: caller.log: replaced by another file while it was read "
             b"(rotated, perhaps), so the bulletins count the log as it was when the run "
             b"began"),
            ("grew: read to its size at the start", append, None, None),
        ]
        log = LOG + (b"Executed door: Hangman.BAT\r\n" + TURNS) * 200_000
        for name, change, message, warning in cases:
            with self.subTest(name):
                board = Board(self, log=log, counts={b"CHESS": 2, b"TW2002": 1,
                                                     b"Hangman": 200_000})
                before = snapshot(board.dir)
                # Standard error in a file of its own: under Wine two pipes
                # can look like one stream, where warnings are not repeated.
                errors = tempfile.TemporaryFile()
                self.addCleanup(errors.close)
                proc = testlib.start(board, stderr=errors)
                try:
                    wait_until(stalled_on(proc.stdout.fileno(), proc),
                               "the progress pipe filling up")
                    self.assertIsNone(proc.poll())
                    change(board.path(b"caller.log"))
                    out, _ = proc.communicate(timeout=GUARD_SECONDS)
                finally:
                    proc.kill()
                    proc.wait()
                errors.seek(0)
                err = errors.read()
                result = Run(proc.returncode, out)
                if message is None:
                    self.assertFinished(board, result)
                    self.assertEqual(board.read(b"mono.bbs"), board.mono())
                    self.assertEqual(board.read(b"ansi.bbs"), board.ansi())
                    line_end = b"\r\n" if testlib.WINDOWS else b"\n"
                    # A warning names the board folder at its end.
                    named = b" (in " + testlib.shown_folder(board.dir) + b")"
                    self.assertEqual(err, warning + named + line_end if warning else b"")
                else:
                    del before["caller.log"]
                    now = snapshot(board.dir)
                    del now["caller.log"]
                    self.assertEqual(result.returncode, 1, out[-300:])
                    self.assertTrue(out.endswith(b"\r\n" + testlib.located(board, message)
                                                 + b"\r\n"), out[-400:])
                    self.assertEqual(now, before)
                    self.assertEqual(temporary_files(board.dir), [])


# ---- A bulletin replaced with its identity: owner, mode, ACL, xattrs, links ----

def attributes(path):
    """Every extended attribute of an entry (an ACL is one), by name."""
    return {name: os.getxattr(path, name, follow_symlinks=False)
            for name in os.listxattr(path, follow_symlinks=False)}


def identities(top):
    """Every entry below `top`: the snapshot entry, its attributes, its inode."""
    found = {}
    for key, item in snapshot(top).items():
        path = os.path.join(top, key)
        found[key] = (item, attributes(path), os.lstat(path).st_ino)
    return found


def acl_text(path):
    """The ACL as getfacl shows it, numeric, without its header."""
    return subprocess.run(["getfacl", "-c", "-n", "-p", path], check=True,
                          capture_output=True).stdout


def as_user(unprivileged):
    return "as nobody" if unprivileged else "as uid %d" % os.geteuid()


def give_to_nobody(board):
    """The whole board folder to the board's user `nobody`, as a BBS that
    runs as that user has it."""
    if os.geteuid() != 0:
        return
    for directory, subdirectories, files in os.walk(board.dir):
        for name in [directory] + [os.path.join(directory, n) for n in subdirectories + files]:
            os.chown(name, NOBODY, NOBODY, follow_symlinks=False)


def with_limits(umask=None, file_size=None, address_space=None):
    """A preexec_fn that sets the run's umask and real resource limits."""
    def apply():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # no core in the board folder
        if umask is not None:
            os.umask(umask)
        if file_size is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if address_space is not None:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
    return apply


def run_with(board, unprivileged=False, **limits):
    return testlib.finish(board, testlib.start(board, unprivileged=unprivileged,
                                               preexec_fn=with_limits(**limits)))


def needs(test, *programs):
    for program in programs:
        if shutil.which(program) is None:
            test.skipTest("%s is not installed" % program)


class IdentityCase(FaultCase):
    """Cases run as root and as the unprivileged user nobody (or, not root,
    as this user only)."""

    @classmethod
    def setUpClass(cls):
        cls.reason = testlib.UnprivilegedProgram.prepare(cls)

    def users(self):
        if os.geteuid() != 0:
            return [False]
        return [False] if self.reason else [False, True]

    def board_for(self, unprivileged, **paths):
        board = Board(self, **paths)
        if unprivileged:
            give_to_nobody(board)
        return board

    def assertKeptBut(self, board, before, changed):
        """Entries not in `changed` are as they were, attributes and inode
        included; those in `changed` hold the new bytes and kept kind, mode,
        owner, group, link count and attributes. Returns the state now."""
        now = identities(board.dir)
        self.assertEqual(sorted(now), sorted(before))
        for key, (item, attrs, inode) in now.items():
            old_item, old_attrs, old_inode = before[key]
            if key in changed:
                self.assertEqual(item.content, changed[key], key)
                self.assertEqual(item._replace(content=None), old_item._replace(content=None),
                                 key)
                self.assertEqual(attrs, old_attrs, key)
            else:
                self.assertEqual((item, attrs, inode), (old_item, old_attrs, old_inode), key)
        self.assertEqual(temporary_files(os.path.dirname(board.dir)), [])
        return now


@testlib.not_on_windows("owner, group, mode, ACLs, extended attributes and hard links of a "
                        "POSIX file system; Windows keeps its own")
class Identity(IdentityCase):
    def test_owner_group_and_mode_kept_exactly(self):
        # Root's run must not leave root:root bulletins the BBS cannot read,
        # and the run's own umask (077) must not matter either.
        for unprivileged in self.users():
            for mode in (0o640, 0o644, 0o600, 0o664):
                with self.subTest(as_user(unprivileged), mode=oct(mode)):
                    board = self.board_for(unprivileged)
                    for name in (b"mono.bbs", b"ansi.bbs"):
                        if os.geteuid() == 0:
                            os.chown(board.path(name), NOBODY, NOBODY)
                        os.chmod(board.path(name), mode)
                    before = identities(board.dir)
                    result = run_with(board, unprivileged, umask=0o077)
                    self.assertFinished(board, result)
                    now = self.assertKeptBut(board, before, {"mono.bbs": board.mono(),
                                                             "ansi.bbs": board.ansi()})
                    # A new file renamed into place: the atomic way.
                    self.assertNotEqual(now["mono.bbs"][2], before["mono.bbs"][2])

    def test_second_hard_link_gets_the_new_bytes(self):
        # Both names get the new bytes: a rename would leave the other name
        # with yesterday's.
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = self.board_for(unprivileged)
                os.mkdir(board.path(b"web"))
                os.link(board.path(b"ansi.bbs"), board.path(b"web/DOORANSI.BBS"))
                if unprivileged:
                    give_to_nobody(board)
                before = identities(board.dir)
                result = run_with(board, unprivileged)
                self.assertFinished(board, result)
                now = self.assertKeptBut(board, before, {
                    "mono.bbs": board.mono(), "ansi.bbs": board.ansi(),
                    "web/DOORANSI.BBS": board.ansi()})
                self.assertEqual(now["ansi.bbs"][2], before["ansi.bbs"][2])
                self.assertEqual(now["ansi.bbs"][0].links, 2)

    def test_acl_and_extended_attributes_kept(self):
        # An ACL entry and a user attribute survive the replacement.
        needs(self, "setfacl", "getfacl", "setfattr")
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = self.board_for(unprivileged)
                mono = board.path("mono.bbs")
                subprocess.run(["setfacl", "-m", "u:daemon:r,g:daemon:rw", mono], check=True)
                subprocess.run(["setfattr", "-n", "user.publish", "-v", "nightly", mono],
                               check=True)
                if not unprivileged and os.geteuid() == 0:
                    # Only root may read and write a trusted attribute.
                    subprocess.run(["setfattr", "-n", "trusted.board", "-v", "1", mono],
                                   check=True)
                acl = acl_text(mono)
                self.assertIn(b"user:1:r--", acl)  # daemon, numeric
                before = identities(board.dir)
                result = run_with(board, unprivileged)
                self.assertFinished(board, result)
                now = self.assertKeptBut(board, before, {"mono.bbs": board.mono(),
                                                         "ansi.bbs": board.ansi()})
                self.assertEqual(acl_text(mono), acl)
                self.assertEqual(os.getxattr(mono, "user.publish"), b"nightly")
                self.assertNotEqual(now["mono.bbs"][2], before["mono.bbs"][2])

    def test_new_bulletin_gets_the_umask_and_the_folders_default_acl(self):
        # A missing bulletin is made as any new file in its folder.
        needs(self, "setfacl", "getfacl")
        cases = [("default ACL", ["-d", "-m", "u:daemon:rw,g::r,o::-"], 0o022),
                 ("umask only", None, 0o027)]
        for unprivileged in self.users():
            for name, acl, umask in cases:
                with self.subTest(as_user(unprivileged), case=name):
                    board = self.board_for(unprivileged, mono_path=b"out/mono.bbs")
                    out = board.path(b"out")
                    os.mkdir(out)
                    if acl:
                        subprocess.run(["setfacl"] + acl + [out], check=True)
                    if unprivileged:
                        give_to_nobody(board)
                    result = run_with(board, unprivileged, umask=umask)
                    self.assertFinished(board, result)
                    self.assertEqual(board.read(b"out/mono.bbs"), board.mono())
                    # The same folder, the same umask: a file the test makes.
                    old_umask = os.umask(umask)
                    try:
                        os.close(os.open(os.path.join(out, b"reference"),
                                         os.O_WRONLY | os.O_CREAT, 0o666))
                    finally:
                        os.umask(old_umask)
                    made = os.stat(os.path.join(out, b"mono.bbs"))
                    reference = os.stat(os.path.join(out, b"reference"))
                    self.assertEqual(oct(stat.S_IMODE(made.st_mode)),
                                     oct(stat.S_IMODE(reference.st_mode)))
                    self.assertEqual(acl_text(os.path.join(out, b"mono.bbs")),
                                     acl_text(os.path.join(out, b"reference")))
                    self.assertEqual(made.st_uid, NOBODY if unprivileged else os.geteuid())

    def test_bulletin_in_a_folder_that_takes_no_new_file_is_rewritten_in_place(self):
        # For root: an immutable folder takes no new entry even from
        # root, but its bulletin may still be written. (As nobody:
        # RefusedAccess, with a folder of mode 0555.)
        if os.geteuid() != 0:
            self.skipTest("chattr +i needs root")
        needs(self, "chattr")
        board = Board(self, mono_path=b"out/mono.bbs")
        os.mkdir(board.path(b"out"))
        board.write(b"out/mono.bbs", OLD_MONO)
        os.chmod(board.path(b"out/mono.bbs"), 0o640)
        locked = subprocess.run(["chattr", "+i", board.path(b"out")], capture_output=True)
        if locked.returncode != 0:
            self.skipTest("this file system has no immutable folders")
        self.addCleanup(subprocess.run, ["chattr", "-i", board.path(b"out")])
        before = identities(board.dir)
        result = run(board)
        self.assertFinished(board, result)
        now = self.assertKeptBut(board, before, {"out/mono.bbs": board.mono(),
                                                 "ansi.bbs": board.ansi()})
        self.assertEqual(now["out/mono.bbs"][2], before["out/mono.bbs"][2])


@testlib.not_on_windows("POSIX symbolic links: under Wine the Windows build sees them as the "
                        "files they name")
class Links(IdentityCase):
    def test_link_to_a_bulletin_not_there_yet_is_followed(self):
        # The link is followed, not replaced by a plain file with web/ left
        # empty.
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = self.board_for(unprivileged)
                os.mkdir(board.path(b"web"))
                board.remove(b"mono.bbs")
                os.symlink(b"web/DOORMONO.BBS", board.path(b"mono.bbs"))
                # A chain of two links to an old bulletin.
                board.write(b"web/DOORANSI.BBS", OLD_ANSI)
                board.remove(b"ansi.bbs")
                os.symlink(b"ansi.link", board.path(b"ansi.bbs"))
                os.symlink(b"web/DOORANSI.BBS", board.path(b"ansi.link"))
                if unprivileged:
                    give_to_nobody(board)
                before = identities(board.dir)
                result = run_with(board, unprivileged, umask=0o022)
                self.assertFinished(board, result)
                now = identities(board.dir)
                self.assertEqual(now["mono.bbs"], before["mono.bbs"])
                self.assertEqual(now["ansi.bbs"], before["ansi.bbs"])
                self.assertEqual(now["ansi.link"], before["ansi.link"])
                created = now["web/DOORMONO.BBS"][0]
                self.assertEqual((created.kind, created.content, created.mode, created.links),
                                 ("file", board.mono(), 0o644, 1))
                self.assertEqual(board.read(b"web/DOORANSI.BBS"), board.ansi())
                self.assertEqual(sorted(now), sorted(list(before) + ["web/DOORMONO.BBS"]))
                self.assertEqual(temporary_files(board.dir), [])

    def test_link_loop_changes_nothing(self):
        cases = [("MONO", b"mono.bbs", END), ("ANSI", b"ansi.bbs", CREATING_MONO)]
        for unprivileged in self.users():
            for name, bulletin, after in cases:
                with self.subTest(as_user(unprivileged), bulletin=name):
                    board = self.board_for(unprivileged)
                    board.remove(bulletin)
                    os.symlink(b"loop.b", board.path(bulletin))
                    os.symlink(bulletin, board.path(b"loop.b"))
                    if unprivileged:
                        give_to_nobody(board)
                    before, kept = snapshot(board.dir), identities(board.dir)
                    result = run_with(board, unprivileged)
                    self.assertStopped(
                        board, before, result,
                        b"Bad file name (writing " + bulletin +
                        b"): its symbolic links form a loop", after,
                        None)
                    self.assertKeptBut(board, kept, {})


@testlib.not_on_windows("root and POSIX file modes")
class ReadOnlyForRoot(IdentityCase):
    def test_bulletin_nobody_may_write_is_refused_to_root_too(self):
        # Root must not replace a 0444 bulletin either. (As nobody:
        # RefusedAccess.)
        if os.geteuid() != 0:
            self.skipTest("runs as root (running as uid %d)" % os.geteuid())
        cases = [("MONO 0444", b"mono.bbs", 0o444, END),
                 ("MONO 0555", b"mono.bbs", 0o555, END),
                 ("ANSI 0400", b"ansi.bbs", 0o400, CREATING_MONO)]
        for name, bulletin, mode, after in cases:
            with self.subTest(name):
                board = Board(self)
                os.chmod(board.path(bulletin), mode)
                before, kept = snapshot(board.dir), identities(board.dir)
                result = run(board)
                self.assertStopped(board, before, result,
                                   b"Path/File access error (writing " + bulletin + b")"
                                   + read_only_hint(bulletin),
                                   after, None)
                now = identities(board.dir)
                self.assertEqual(now[os.fsdecode(bulletin)], kept[os.fsdecode(bulletin)])

    def test_write_only_bulletin_is_not_read_only(self):
        if os.geteuid() != 0:
            self.skipTest("runs as root (running as uid %d)" % os.geteuid())
        board = Board(self)
        os.chmod(board.path(b"mono.bbs"), 0o200)
        before = identities(board.dir)
        result = run(board)
        self.assertFinished(board, result)
        self.assertKeptBut(board, before, {"mono.bbs": board.mono(),
                                                         "ansi.bbs": board.ansi()})


# ---- A run as root that another user could steer ----

def refusal(who, what, user=None):
    """The message of a root run refused because `who` may change `what`, for
    the board folder that stands for BOARD_FOLDER: the suggested command names
    the folder, so it works from wherever it is typed."""
    command = b" -- quenlark " + BOARD_FOLDER
    if user:
        # The user is named in quotes in the sentence ("user 'nobody' may
        # change ..." is no one's), bare in the command.
        who = b"user '" + who + b"'"
        run_as = (b"from that user's own crontab, or as that user: /usr/sbin/runuser -u "
                  + user + command)
    else:
        run_as = (b"from the board user's own crontab, or as that user: "
                  b"/usr/sbin/runuser -u USER" + command)
    return b"Refused to run as root: " + who + b" " + what + b"; run Quenlark " + run_as


BOARD_FOLDER = b"@BOARD_FOLDER@"


def for_board(message, board):
    """`message` with the board's own folder in place of BOARD_FOLDER."""
    return message.replace(BOARD_FOLDER, os.fsencode(os.path.realpath(board.dir)))


NOBODY_NAME = b"nobody"
NOGROUP_NAME = b"nogroup"


@testlib.not_on_windows("root and other users are POSIX's")
class RootRule(FaultCase):
    """A user who can change the board's files or folders must not
    make a root run write a file that user could not. The stand-in for a
    root-only system file lives beside the board folder."""

    @classmethod
    def setUpClass(cls):
        cls.reason = None
        if os.geteuid() != 0:
            cls.reason = "the rule is for runs as root (running as uid %d)" % os.geteuid()
            return
        try:
            names = (pwd.getpwuid(NOBODY).pw_name.encode(), grp.getgrgid(NOBODY).gr_name.encode())
        except KeyError:
            names = None
        if names != (NOBODY_NAME, NOGROUP_NAME):
            cls.reason = "user and group 65534 are not nobody and nogroup here"
            return
        cls.reason = testlib.UnprivilegedProgram.prepare(cls)

    def setUp(self):
        if self.reason:
            self.skipTest(self.reason)

    def attacked_board(self, **paths):
        board = Board(self, **paths)
        self.secret = os.path.join(os.path.dirname(board.dir), "secret")
        testlib.write(self.secret, b"root only\n")
        os.chmod(self.secret, 0o600)
        return board

    def assertSecretKept(self, links=1):
        self.assertEqual(testlib.entry(self.secret),
                         testlib.Entry("file", b"root only\n", 0o600, 0, 0, links))

    def plant_link(self, board, folder_owner, link_owner):
        os.mkdir(board.path(b"out"))
        os.chown(board.path(b"out"), folder_owner, folder_owner)
        os.symlink(self.secret, board.path(b"out/DOORMONO.BBS"))
        os.chown(board.path(b"out/DOORMONO.BBS"), link_owner, link_owner,
                 follow_symlinks=False)

    def test_steered_runs_are_refused_before_anything_is_written(self):
        out_mono = dict(mono_path=b"out/DOORMONO.BBS")

        def board_folder_owned(board):
            self.plant_link(board, NOBODY, NOBODY)
            os.chown(board.dir, NOBODY, NOBODY)

        def bulletin_folder_owned(board):
            self.plant_link(board, NOBODY, NOBODY)

        def link_owned(board):
            self.plant_link(board, 0, NOBODY)

        def hard_link(board):
            os.mkdir(board.path(b"out"))
            os.chown(board.path(b"out"), NOBODY, NOBODY)
            os.link(self.secret, board.path(b"out/DOORMONO.BBS"))

        def settings_owned(board):
            board.configure(title=TITLE, log=b"caller.log", mono=os.fsencode(self.secret),
                            ansi=b"ansi.bbs")
            os.chown(board.path(b"quenlark.cfg"), NOBODY, NOBODY)

        def settings_group_writable(board):
            board.configure(title=TITLE, log=b"caller.log", mono=os.fsencode(self.secret),
                            ansi=b"ansi.bbs")
            os.chown(board.path(b"quenlark.cfg"), 0, NOBODY)
            os.chmod(board.path(b"quenlark.cfg"), 0o664)

        def door_list_acl(board):
            subprocess.run(["setfacl", "-m", "u:nobody:rw", board.path(b"doors.cfg")],
                           check=True)

        def board_folder_open_to_all(board):
            os.chmod(board.dir, 0o777)

        def link_to_a_folder_owned(board):
            elsewhere = os.path.join(os.path.dirname(board.dir), "elsewhere")
            os.mkdir(elsewhere)
            os.chown(elsewhere, NOBODY, NOBODY)
            os.symlink(b"../elsewhere", board.path(b"out"))

        def others_bulletin_in_a_sticky_folder(board):
            os.mkdir(board.path(b"out"))
            os.chmod(board.path(b"out"), 0o1777)
            board.write(b"out/DOORMONO.BBS", OLD_MONO)
            os.chown(board.path(b"out/DOORMONO.BBS"), NOBODY, NOBODY)

        may_change = b"may change "
        cases = [
            ("the board folder is the other user's", out_mono, board_folder_owned,
             refusal(NOBODY_NAME, may_change + b"the board folder", NOBODY_NAME)),
            ("a link in a bulletin folder the other user owns", out_mono,
             bulletin_folder_owned,
             refusal(NOBODY_NAME, may_change + b"the folder out", NOBODY_NAME)),
            ("a link the other user owns in root's folder", out_mono, link_owned,
             refusal(NOBODY_NAME, b"owns the link out/DOORMONO.BBS", NOBODY_NAME)),
            ("a hard link in a folder the other user owns", out_mono, hard_link,
             refusal(NOBODY_NAME, may_change + b"the folder out", NOBODY_NAME)),
            ("quenlark.cfg the other user owns names a system file", {}, settings_owned,
             refusal(NOBODY_NAME, may_change + b"quenlark.cfg", NOBODY_NAME)),
            ("quenlark.cfg the other user's group may write", {}, settings_group_writable,
             refusal(b"group '" + NOGROUP_NAME + b"'", may_change + b"quenlark.cfg")),
            ("doors.cfg with an ACL entry for the other user", {}, door_list_acl,
             refusal(NOBODY_NAME, may_change + b"doors.cfg", NOBODY_NAME)),
            ("a board folder every user may write", {}, board_folder_open_to_all,
             refusal(b"every user", may_change + b"the board folder")),
            ("a link to a folder the other user owns", out_mono, link_to_a_folder_owned,
             refusal(NOBODY_NAME, may_change + b"the folder ../elsewhere", NOBODY_NAME)),
            ("the other user's bulletin in a sticky folder", out_mono,
             others_bulletin_in_a_sticky_folder,
             refusal(NOBODY_NAME, b"owns out/DOORMONO.BBS in a folder others may write",
                     NOBODY_NAME)),
        ]
        for name, paths, plant, message in cases:
            with self.subTest(name):
                if plant is door_list_acl:
                    needs(self, "setfacl")
                board = self.attacked_board(**paths)
                plant(board)
                before, kept = snapshot(board.dir), identities(board.dir)
                result = run(board)
                self.assertStopped(board, before, result, for_board(message, board), None)
                self.assertEqual(identities(board.dir), kept)  # ACLs, attributes, inodes too
                self.assertSecretKept(links=2 if plant is hard_link else 1)

    def test_the_suggested_command_names_the_board_folder_started_elsewhere(self):
        # Started from another folder with the board on the command line, the
        # suggested command must still lead to this board, not to where the
        # sysop stands.
        board = self.attacked_board()
        os.chown(board.dir, NOBODY, NOBODY)
        before = snapshot(board.dir)
        result = run(board, args=(board.dir,), cwd=os.path.dirname(board.dir))
        expected = for_board(refusal(NOBODY_NAME, b"may change the board folder", NOBODY_NAME),
                             board)
        self.assertStopped(board, before, result, expected, None)
        self.assertSecretKept()

    def test_the_suggested_run_as_the_board_user_cannot_write_the_system_file(self):
        board = self.attacked_board(mono_path=b"out/DOORMONO.BBS")
        give_to_nobody(board)
        self.plant_link(board, NOBODY, NOBODY)
        before = snapshot(board.dir)
        result = run(board, unprivileged=True)
        self.assertStopped(board, before, result,
                           b"Path/File access error (writing out/DOORMONO.BBS): this user may "
                           b"not write the file; let it (chmod, chown), or run as the file's "
                           b"owner", END)
        self.assertSecretKept()

    def test_boards_no_other_user_can_steer_run_as_before(self):
        def sticky_folder(board):
            os.mkdir(board.path(b"out"))
            os.chmod(board.path(b"out"), 0o1777)

        def root_group_folder(board):
            os.mkdir(board.path(b"out"))
            os.chmod(board.path(b"out"), 0o775)

        def root_link(board):
            os.mkdir(board.path(b"web"))
            os.symlink(b"web", board.path(b"out"))

        def others_own_the_bulletins(board):
            # The bulletins may be the BBS user's: the folders are root's.
            os.mkdir(board.path(b"out"))
            for name in (b"out/DOORMONO.BBS", b"ansi.bbs"):
                board.write(name, OLD_MONO)
                os.chown(board.path(name), NOBODY, NOBODY)

        cases = [("a root-owned sticky folder others may write", sticky_folder),
                 ("a folder group 0 may write", root_group_folder),
                 ("a link root owns to root's folder", root_link),
                 ("bulletins the board's user owns in root's folders", others_own_the_bulletins)]
        for name, plant in cases:
            with self.subTest(name):
                board = self.attacked_board(mono_path=b"out/DOORMONO.BBS")
                plant(board)
                result = run(board)
                self.assertFinished(board, result)
                self.assertEqual(board.read(b"out/DOORMONO.BBS"), board.mono())
                self.assertEqual(board.read(b"ansi.bbs"), board.ansi())
                self.assertSecretKept()


# ---- Signals and limits at the moment a bulletin is written ----

# The file syncs of a run, in order: the MONO bulletin and the ANSI bulletin,
# each made whole beside the old one; then, as each is renamed into place,
# its folder.
MONO_SYNC, ANSI_SYNC, MONO_FOLDER_SYNC, ANSI_FOLDER_SYNC = 1, 2, 3, 4


def without_leak_check():
    """The environment for a run under a tracer or without /proc, where a
    sanitizer build's leak check cannot work."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


class HeldRun:
    """A run under strace that holds the `nth` fsync (delay_enter) so a
    signal can be sent right while that bulletin is being written."""

    HOLD_SECONDS = 2

    def __init__(self, test, board, nth, unprivileged=False, inject=None, program=None):
        needs(test, "strace")
        self.log = os.path.join(os.path.dirname(board.dir), "strace.log")
        action = inject or "delay_enter=%d" % (self.HOLD_SECONDS * 1000000)
        strace = ["strace", "-f", "-qq", "-o", self.log, "-e", "trace=fsync",
                  "-e", "inject=fsync:%s:when=%d" % (action, nth)]
        self.board = board
        env = without_leak_check()
        self.process = subprocess.Popen(
            strace + (program or testlib.command(unprivileged)), cwd=board.dir,
            stdin=subprocess.DEVNULL,
            stdout=open(board.stream_path, "wb"), stderr=subprocess.DEVNULL,
            preexec_fn=with_limits(), env=env)
        test.addCleanup(self.stop)
        self.nth = nth

    def entered(self):
        """The program's process id once it has entered the held fsync."""
        try:
            with open(self.log) as f:
                calls = [line.split()[0] for line in f if "fsync(" in line]
        except FileNotFoundError:
            return None
        return int(calls[self.nth - 1]) if len(calls) >= self.nth else None

    def signal_when_held(self, signal_number):
        pid = testlib.wait_for(self.entered, "the bulletin's fsync")
        os.kill(pid, signal_number)

    def finish(self):
        self.process.wait(timeout=GUARD_SECONDS)
        return Run(self.process.returncode, testlib.read(self.board.stream_path))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


@testlib.not_on_windows("POSIX signals and a failing fsync")
class SignalsWhileWriting(IdentityCase):
    # Each case holds a bulletin's sync for HeldRun.HOLD_SECONDS, so the runs
    # as root and as nobody are two cases, which ctest runs side by side.
    def test_signal_while_a_bulletin_is_written(self):
        self.signal_while_a_bulletin_is_written(unprivileged=False)

    def test_signal_while_a_bulletin_is_written_as_nobody(self):
        if True not in self.users():
            self.skipTest(self.reason or "not root: this user is the only one")
        self.signal_while_a_bulletin_is_written(unprivileged=True)

    def signal_while_a_bulletin_is_written(self, unprivileged):
        # SIGTERM, SIGQUIT and SIGKILL leave no temporary file.
        # Until both bulletins are made, a signal changes neither; once they
        # are being put in place, a catchable one waits for the last of them,
        # and a break or SIGTERM then stops nothing: the run finishes.
        # (signal, held sync, exit status, report, both bulletins new)
        killed = None  # killed by the signal: no report
        finished = FINISHED + b"\r\n"
        cases = [
            ("SIGTERM, MONO", signal.SIGTERM, MONO_SYNC, 143, b"*Terminated*\r\n", False),
            ("SIGTERM, ANSI", signal.SIGTERM, ANSI_SYNC, 143, b"*Terminated*\r\n", False),
            ("SIGINT, MONO", signal.SIGINT, MONO_SYNC, 130, b"*Break*\r\n", False),
            ("SIGINT, ANSI", signal.SIGINT, ANSI_SYNC, 130, b"*Break*\r\n", False),
            ("SIGQUIT, MONO", signal.SIGQUIT, MONO_SYNC, -signal.SIGQUIT, killed, False),
            ("SIGKILL, MONO", signal.SIGKILL, MONO_SYNC, -signal.SIGKILL, killed, False),
            ("SIGKILL, ANSI", signal.SIGKILL, ANSI_SYNC, -signal.SIGKILL, killed, False),
            ("SIGTERM, MONO put in place", signal.SIGTERM, MONO_FOLDER_SYNC, 0, finished, True),
            ("SIGTERM, ANSI put in place", signal.SIGTERM, ANSI_FOLDER_SYNC, 0, finished, True),
            ("SIGINT, ANSI put in place", signal.SIGINT, ANSI_FOLDER_SYNC, 0, finished, True),
            ("SIGQUIT, MONO put in place", signal.SIGQUIT, MONO_FOLDER_SYNC, -signal.SIGQUIT,
             killed, True),
        ]
        for name, number, nth, status, report, both_new in cases:
            with self.subTest(as_user(unprivileged), case=name):
                board = self.board_for(unprivileged)
                before = identities(board.dir)
                held = HeldRun(self, board, nth, unprivileged)
                held.signal_when_held(number)
                result = held.finish()
                # strace ends as its program did: the same status or signal.
                self.assertIn(result.returncode, (status, 128 - status) if status else (0,),
                              result.output[-300:])
                if report is not None:
                    self.assertTrue(result.output.endswith(report), result.output[-200:])
                self.assertKeptBut(board, before, {"mono.bbs": board.mono(),
                                                   "ansi.bbs": board.ansi()}
                                   if both_new else {})

    def test_hang_up_is_ignored(self):
        board = Board(self)
        held = HeldRun(self, board, MONO_SYNC)
        held.signal_when_held(signal.SIGHUP)
        result = held.finish()
        self.assertFinished(board, result)
        self.assertEqual(board.read(b"mono.bbs"), board.mono())
        self.assertEqual(board.read(b"ansi.bbs"), board.ansi())

    def test_terminated_while_rewriting_in_place_ends_with_the_new_bytes(self):
        # Rewriting in place is not atomic; it is the MONO bulletin's part of
        # putting both in place, after the ANSI one is made (the first sync).
        # A SIGTERM at the rewrite's sync (the second) waits for both to be
        # in, and the run finishes; at the first, both stay as they were.
        for nth, status, report, changed in (
                (1, 143, b"*Terminated*", False), (2, 0, FINISHED, True)):
            with self.subTest(sync=nth):
                board = Board(self)
                os.link(board.path(b"mono.bbs"), board.path(b"mono.link"))
                before = identities(board.dir)
                held = HeldRun(self, board, nth)
                held.signal_when_held(signal.SIGTERM)
                result = held.finish()
                self.assertEqual(result.returncode, status, result.output[-200:])
                self.assertTrue(result.output.endswith(report + b"\r\n"), result.output[-200:])
                self.assertKeptBut(board, before, {"mono.bbs": board.mono(),
                                                   "mono.link": board.mono(),
                                                   "ansi.bbs": board.ansi()} if changed else {})

    def test_failed_sync_keeps_the_old_bulletin(self):
        cases = [("MONO", MONO_SYNC, b"mono.bbs", CREATING_MONO),
                 ("ANSI", ANSI_SYNC, b"ansi.bbs", CREATING_ANSI)]
        for unprivileged in self.users():
            for name, nth, bulletin, after in cases:
                with self.subTest(as_user(unprivileged), bulletin=name):
                    board = self.board_for(unprivileged)
                    before, kept = snapshot(board.dir), identities(board.dir)
                    held = HeldRun(self, board, nth, unprivileged, inject="error=EIO")
                    result = held.finish()
                    self.assertStopped(board, before, result,
                                       b"Device I/O error (writing " + bulletin + b")", after,
                                       None)
                    self.assertKeptBut(board, kept, {})


def loader_failed(result, program_started):
    """Whether a run under `ulimit -v` ended before the program's own code
    ran: the loader's 127, or, at a limit just above what the loader needs
    and below every limit at which the program has started, the C library's
    start-up dying of SIGSEGV having written nothing (its margin moves with
    the program's size, which differs from build to build)."""
    if result.returncode == 127 and b"loading shared libraries" in result.stderr:
        return True
    return (not program_started and result.returncode == -signal.SIGSEGV and
            result.output == b"" and result.stderr == b"")


@testlib.not_on_windows("POSIX resource limits (file size, address space)")
class Limits(IdentityCase):
    def test_file_size_limit_is_a_full_disk(self):
        # A file size limit is a full disk: SIGXFSZ must not kill the run
        # (153) and leave a temporary file.
        title = b"The Lighthouse at the End of the Long Harbor Wall BBS " * 40
        for unprivileged in self.users():
            board = self.board_for(unprivileged, title=title)
            mono, ansi = len(board.mono()), len(board.ansi())
            self.assertLess(mono, ansi)
            cases = [("MONO", mono - 1, b"mono.bbs", CREATING_MONO, False),
                     ("ANSI", (mono + ansi) // 2, b"ansi.bbs", CREATING_ANSI, False),
                     ("MONO in place", mono - 1, b"mono.bbs", CREATING_MONO, True),
                     ("ANSI in place", (mono + ansi) // 2, b"ansi.bbs", CREATING_ANSI, True)]
            for name, limit, bulletin, after, linked in cases:
                with self.subTest(as_user(unprivileged), case=name):
                    board = self.board_for(unprivileged, title=title)
                    if linked:
                        os.link(board.path(bulletin), board.path(bulletin + b".link"))
                    before, kept = snapshot(board.dir), identities(board.dir)
                    watcher = None
                    if linked and shutil.which("inotifywait"):
                        watcher = Watcher(self, board.path(bulletin))
                    result = run_with(board, unprivileged, file_size=limit)
                    if watcher:
                        # Refused before the old file was opened for writing.
                        self.assertEqual(watcher.events_until_marked(board.path(bulletin)), [])
                    self.assertStopped(board, before, result,
                                       b"Disk full (writing " + bulletin + b")", after,
                                       None)
                    self.assertKeptBut(board, kept, {})

    def test_address_space_limits_end_in_the_report(self):
        # Under `ulimit -v` no std::bad_alloc may go uncaught and abort the
        # run (134): every limit from too small to start up to plenty ends
        # either finished or with "Out of memory".
        probe = Board(self)
        if run_with(probe, address_space=64 << 20).returncode != 0:
            self.skipTest("the program cannot run in 64 MiB of address space here "
                          "(an emulator or a sanitizer build)")
        big_doors = [bytes([65 + k % 26]) * 32767 for k in range(100)]
        for doors in (DOORS, big_doors):
            with self.subTest(doors="%d doors of %d bytes" % (len(doors), len(doors[0]))):
                outcomes = set()
                started = False
                # In steps of 256 KiB: the limits that leave the loader room
                # but the run too little may span less than 1 MiB.
                for kibibytes in range(1024, 65 * 1024, 256):
                    megabytes = kibibytes / 1024
                    board = Board(self)
                    board.set_doors(doors)
                    before = snapshot(board.dir)
                    result = run_with(board, address_space=kibibytes << 10)
                    if loader_failed(result, started):
                        continue  # too little to start, before the program runs
                    started = True
                    self.assertIn(result.returncode, (0, 1), (megabytes, result.output[-300:],
                                                              result.stderr[-300:]))
                    if result.returncode == 0:
                        outcomes.add("finished")
                        self.assertEqual(temporary_files(board.dir), [])
                        continue
                    outcomes.add("out of memory")
                    self.assertTrue(result.output.endswith(b"\r\nOut of memory\r\n"),
                                    (megabytes, result.output[-300:]))
                    # Stopped at either bulletin: neither changed.
                    self.assertUnchangedBut(board, before, {})
                    self.assertEqual(temporary_files(board.dir), [])
                self.assertEqual(outcomes, {"finished", "out of memory"})


    def test_address_space_limits_with_a_log_for_the_workers(self):
        # A log of 20 MiB goes to the parallel scan's worker threads. Under
        # some limits the threads used to start without the memory they
        # then needed, and the run stopped with "Out of memory" where one
        # thread finishes. Now every limit at which one run finishes lets
        # every larger one finish too, in each form of the run.
        probe = Board(self)
        if run_with(probe, address_space=64 << 20).returncode != 0:
            self.skipTest("the program cannot run in 64 MiB of address space here "
                          "(an emulator or a sanitizer build)")
        call = testlib.lines(b"Fred Smith logged on", b"Executed door: CHESS.BAT",
                     b"Executed door: TW2002", b"Fred Smith logged off at 06-12-93 22:45h")
        log = call * ((20 << 20) // len(call) + 1)
        # The runs of one form are independent but for the bulletins they
        # replace, so they go side by side, each on a board of its own (the
        # same log, linked), and are judged in the order of their limits.
        boards = queue.SimpleQueue()
        first = None
        for _ in range(os.cpu_count() or 2):
            board = Board(self)
            if first is None:
                board.write("caller.log", log)
                first = board
            else:
                os.unlink(board.path(b"caller.log"))
                os.link(first.path(b"caller.log"), board.path(b"caller.log"))
            boards.put(board)

        def run_at(args, kibibytes):
            board = boards.get()
            try:
                return testlib.finish(board, testlib.start(
                    board, args=args, preexec_fn=with_limits(address_space=kibibytes << 10)))
            finally:
                boards.put(board)

        for args in ((), ("--quiet",), ("--check",)):
            with self.subTest(form=" ".join(args) or "plain"):
                finished_at = None
                started = False
                limits = range(1024, 64 * 1024 + 1, 256)
                with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
                    results = list(pool.map(lambda kibibytes: run_at(args, kibibytes), limits))
                for kilobytes, result in zip(limits, results):
                    if loader_failed(result, started):
                        continue
                    started = True
                    self.assertIn(result.returncode, (0, 1), (kilobytes, result.stderr[-300:]))
                    finished = b"Out of memory" not in result.output + result.stderr
                    if finished:
                        if finished_at is None:
                            finished_at = kilobytes
                        if not args:
                            self.assertTrue(result.output.endswith(FINISHED + b"\r\n"),
                                            (kilobytes, result.output[-200:]))
                        continue
                    self.assertIsNone(finished_at, "finished at %d KiB, out of memory at %d KiB"
                                      % (finished_at or 0, kilobytes))
                    # The report, on standard error for --quiet and --check
                    # (or, with too little memory to read the command line,
                    # in the console's form).
                    self.assertTrue(result.output.endswith(b"\r\nOut of memory\r\n") or
                                    (args and result.stderr.endswith(
                                        b"quenlark: Out of memory\n")),
                                    (kilobytes, result.output[-200:], result.stderr[-200:]))
                self.assertIsNotNone(finished_at)

@testlib.not_on_windows("a FIFO: Windows has none in its file system")
class FifoOpen(IdentityCase):
    def test_stop_while_opening_a_fifo_nobody_reads(self):
        # The interrupted open is reported as the stop it is, not as "Too
        # many files".
        cases = [("break key", signal.SIGINT, 130, b"*Break*"),
                 ("SIGTERM", signal.SIGTERM, 143, b"*Terminated*")]
        for unprivileged in self.users():
            for name, number, status, report in cases:
                with self.subTest(as_user(unprivileged), case=name):
                    board = self.board_for(unprivileged, mono_path=b"mono.fifo")
                    os.mkfifo(board.path(b"mono.fifo"))
                    if unprivileged:
                        give_to_nobody(board)
                    kept = identities(board.dir)
                    proc = testlib.start(board, stdout=testlib.TO_FILE,
                                         unprivileged=unprivileged)
                    self.addCleanup(lambda p=proc: p.poll() is None and p.kill())
                    wait_until(lambda: process_state(proc.pid) == "S" and
                               testlib.read(board.stream_path).endswith(END + b"\r\n"),
                               "the run waiting to open the FIFO")
                    proc.send_signal(number)
                    result = testlib.finish(board, proc)
                    self.assertEqual(result.returncode, status, result.output[-200:])
                    self.assertTrue(result.output.endswith(END + b"\r\n" + report + b"\r\n"),
                                    result.output[-200:])
                    self.assertKeptBut(board, kept, {})


class Watcher:
    """inotifywait on a folder or a file, from the moment its watch is set."""

    def __init__(self, test, path):
        self.process = subprocess.Popen(["inotifywait", "-m", "--format", "%e %f", path],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        test.addCleanup(self.stop)
        timer = threading.Timer(GUARD_SECONDS, self.stop)
        timer.start()
        test.addCleanup(timer.cancel)
        for line in iter(self.process.stderr.readline, b""):
            if b"Watches established" in line:
                return
        raise AssertionError("inotifywait set no watch on %s" % path)

    def events_until_marked(self, marker):
        """The events so far: the test's own change to the time of `marker`,
        an existing file, closes the list, as inotify keeps their order."""
        os.utime(marker)
        events = []
        for line in iter(self.process.stdout.readline, b""):
            words = line.split()
            if words and b"ATTRIB" in words[0] and (
                    len(words) == 1 or words[1] == os.fsencode(os.path.basename(marker))):
                return events
            events.append(line.strip())
        raise AssertionError("the watch ended early: %r" % events)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


@testlib.not_on_windows("inotify on the Linux side, and the Windows build replaces a bulletin "
                        "in its own way")
class Watched(IdentityCase):
    def test_watcher_sees_no_write_of_an_unchanged_bulletin(self):
        # No probe may open yesterday's bulletin for writing, or a watcher
        # keyed on close-write publishes it unchanged.
        needs(self, "inotifywait")
        board = Board(self)
        os.link(board.path(b"ansi.bbs"), board.path(b"ansi.link"))  # rewritten in place
        board.write(b"marker", b"")
        watcher = Watcher(self, board.dir)
        result = run(board)
        self.assertFinished(board, result)
        events = watcher.events_until_marked(board.path("marker"))
        # The new file is written unnamed ("#" and its inode number to
        # inotify) and only then moved to its name.
        writes = [e for e in events if b"CLOSE_WRITE" in e and not re.search(rb"#\d+$", e)]
        # mono.bbs is replaced by rename (moved to, never written under its
        # name); ansi.bbs, with a second link, is written in place once, with
        # its new bytes.
        self.assertIn(b"MOVED_TO mono.bbs", events)
        self.assertEqual(writes, [b"CLOSE_WRITE,CLOSE ansi.bbs"], events)
        self.assertEqual(board.read(b"ansi.link"), board.ansi())

    def test_refused_bulletin_sees_no_open_at_all(self):
        needs(self, "inotifywait")
        board = Board(self)
        os.chmod(board.path(b"ansi.bbs"), 0o444)
        before = snapshot(board.dir)  # reads every file: before the watch
        watcher = Watcher(self, board.path("ansi.bbs"))
        result = run(board)
        self.assertEqual(watcher.events_until_marked(board.path("ansi.bbs")), [])
        self.assertStopped(board, before, result,
                           b"Path/File access error (writing ansi.bbs)" + read_only_hint(b"ansi.bbs"),
                           CREATING_MONO)


@testlib.not_on_windows("a mount namespace over /proc/self/fd, and strace")
class NamedNewFile(IdentityCase):
    """Where an unnamed new file cannot be linked in (here: the run's
    /proc/self/fd hidden, in a mount namespace of its own), the new bulletin
    is written under a temporary name beside the old one."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("a mount namespace needs root (running as uid %d)" % os.geteuid())
        needs(self, "unshare", "mount", "strace")

    def command(self):
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                'mount -t tmpfs -o size=4k none /proc/$$/fd && exec "$0"', testlib.PROGRAM]

    def test_replaced_with_identity_and_nothing_left(self):
        board = Board(self, mono_path=b"out/mono.bbs")
        os.mkdir(board.path(b"out"))
        board.write(b"out/mono.bbs", OLD_MONO)
        os.chown(board.path(b"out/mono.bbs"), NOBODY, NOBODY)
        os.chmod(board.path(b"out/mono.bbs"), 0o640)
        board.remove(b"ansi.bbs")  # made new
        before = identities(board.dir)
        result = subprocess.run(self.command(), cwd=board.dir, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=GUARD_SECONDS,
                                preexec_fn=with_limits(umask=0o022), env=without_leak_check())
        self.assertFinished(board, Run(result.returncode, result.stdout))
        now = identities(board.dir)
        item, attrs, inode = now["out/mono.bbs"]
        self.assertNotEqual(inode, before["out/mono.bbs"][2])  # renamed into place
        self.assertEqual((item.content, item.mode, item.uid, item.gid, item.links),
                         (board.mono(), 0o640, NOBODY, NOBODY, 1))
        self.assertEqual(attrs, before["out/mono.bbs"][1])
        made = now["ansi.bbs"][0]
        self.assertEqual((made.content, made.mode, made.links), (board.ansi(), 0o644, 1))

    def test_signals_at_the_sync(self):
        # SIGTERM removes the named file; SIGKILL cannot, and leaves it beside
        # the old bulletin, which stays as it was.
        for number, left in ((signal.SIGTERM, False), (signal.SIGKILL, True)):
            with self.subTest(signal.Signals(number).name):
                board = Board(self)
                before = snapshot(board.dir)
                held = HeldRun(self, board, MONO_SYNC, program=self.command())
                held.signal_when_held(number)
                result = held.finish()
                self.assertNotEqual(result.returncode, 0)
                left_over = temporary_files(board.dir)
                self.assertEqual(len(left_over), 1 if left else 0, left_over)
                for path in left_over:
                    os.unlink(path)
                self.assertUnchangedBut(board, before, {})


    def test_signals_from_the_making_of_a_named_file(self):
        # SIGUSR1, SIGQUIT or SIGALRM just after the named file is made (at
        # its lock) used to kill the run with the file left behind. Held from
        # before it is made, each ends the run only once both bulletins are
        # in place.
        for number in (signal.SIGUSR1, signal.SIGQUIT, signal.SIGALRM):
            with self.subTest(signal.Signals(number).name):
                board = Board(self)
                before = snapshot(board.dir)
                strace = ["strace", "-f", "-qq", "-o", os.devnull,
                          "-e", "inject=flock:signal=%d:when=1" % number]
                done = subprocess.run(strace + self.command(), cwd=board.dir,
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=GUARD_SECONDS, preexec_fn=with_limits(),
                                      env=without_leak_check())
                self.assertIn(done.returncode, (-number, 128 + number), done.stdout[-300:])
                self.assertEqual(temporary_files(board.dir), [])
                self.assertUnchangedBut(board, before, {b"mono.bbs": board.mono(),
                                                        b"ansi.bbs": board.ansi()})


@testlib.not_on_windows("the Linux file system's 255-byte names; Windows counts UTF-16 "
                        "characters and whole paths")
class NameLengths(FaultCase):
    def test_longest_name_is_written_and_one_more_is_a_bad_name(self):
        longest = b"m" * 251 + b".bbs"
        self.assertEqual(len(longest), 255)
        for old in (False, True):
            with self.subTest("replaced" if old else "created"):
                board = Board(self, mono_path=longest)
                if old:
                    board.write(longest, OLD_MONO)
                result = run(board)
                self.assertFinished(board, result)
                self.assertEqual(board.read(longest), board.mono())
        board = Board(self, mono_path=b"m" + longest)
        before = snapshot(board.dir)
        result = run(board)
        self.assertStopped(board, before, result, b"Bad file name (writing m" + longest + b")",
                           END)


if __name__ == "__main__":
    sys.exit(testlib.main("faults"))
