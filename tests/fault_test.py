#!/usr/bin/env python3
"""Real faults for a whole quenlark run: full disks, refused access, the wrong
kind of file, bad names, the break key, a caller log over 4 GiB and a progress
stream nobody reads. Each case checks the message, the exit status, that no
input changed, that earlier bulletins are byte for byte what they were and
that no temporary bulletin file is left behind.

    python3 tests/fault_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import fcntl
import os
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


class FaultCase(unittest.TestCase):
    maxDiff = 2000

    def assertStopped(self, board, before, run_result, message, after_status,
                      changed=None, status=1, extra_roots=()):
        """The run ended with `message` after the status line `after_status`
        (None: before any status line), changed only `changed`, left no
        temporary file."""
        changed = changed or {}
        self.assertEqual(run_result.returncode, status, run_result.output[-400:])
        out = run_result.output
        if message == b"*Break*":
            self.assertTrue(out.endswith(b"*Break*"), out[-200:])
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
            ("MONO", dict(mono_path=b"full.bbs"), CREATING_MONO, False),
            ("ANSI", dict(ansi_path=b"full.bbs"), CREATING_ANSI, True),
        ]
        for name, paths, after, mono_done in cases:
            with self.subTest(name):
                board = Board(self, **paths)
                try:
                    os.mknod(board.path("full.bbs"), stat.S_IFCHR | 0o666, os.makedev(1, 7))
                except PermissionError:
                    self.skipTest("making a device node needs root")
                before = snapshot(board.dir)
                result = run(board)
                self.assertStopped(board, before, result, b"Disk full (writing full.bbs)",
                                   after, {b"mono.bbs": board.mono()} if mono_done else None)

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
                changed = {b"mono.bbs": board.mono()} if name == "ANSI" else None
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
        # (case, paths, file to refuse, its mode, message, status before, MONO done)
        cases = [
            ("read-only MONO bulletin", {}, b"mono.bbs", 0o444,
             b"Path/File access error (writing mono.bbs)", END, False),
            ("read-only ANSI bulletin", {}, b"ansi.bbs", 0o444,
             b"Path/File access error (writing ansi.bbs)", CREATING_MONO, True),
            ("unreadable caller log", {}, b"caller.log", 0o000,
             b"Path/File access error (reading caller.log)", ANALYZING, False),
            ("unreadable quenlark.cfg", {}, b"quenlark.cfg", 0o000,
             b"Path/File access error (reading quenlark.cfg in FOLDER)", None, False),
            ("unreadable doors.cfg", {}, b"doors.cfg", 0o200,
             b"Path/File access error (reading doors.cfg in FOLDER)", None, False),
            ("new MONO bulletin in a locked directory", dict(mono_path=b"out/mono.bbs"),
             b"out", 0o555, b"Path/File access error (writing out/mono.bbs)", END, False),
            ("new ANSI bulletin in a locked directory", dict(ansi_path=b"out/ansi.bbs"),
             b"out", 0o555, b"Path/File access error (writing out/ansi.bbs)",
             CREATING_MONO, True),
        ]
        for name, paths, refused, mode, message, after, mono_done in cases:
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
                                   {b"mono.bbs": board.mono()} if mono_done else None)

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

class WrongFile(FaultCase):
    def test_directory_named_as_each_file(self):
        cases = [
            (b"quenlark.cfg", {}, b"Path/File access error (reading quenlark.cfg in FOLDER)",
             None, False),
            (b"doors.cfg", {}, b"Path/File access error (reading doors.cfg in FOLDER)", None,
             False),
            (b"caller.log", {}, b"Path/File access error (reading caller.log)", ANALYZING,
             False),
            (b"mono.bbs", {}, b"Path/File access error (writing mono.bbs)", END, False),
            (b"ansi.bbs", {}, b"Path/File access error (writing ansi.bbs)", CREATING_MONO,
             True),
        ]
        for name, paths, message, after, mono_done in cases:
            with self.subTest(os.fsdecode(name)):
                board = Board(self, **paths)
                board.remove(name)
                os.mkdir(board.path(name))
                before = snapshot(board.dir)
                result = run(board)
                message = message.replace(b"FOLDER", in_folder(board))
                self.assertStopped(board, before, result, message, after,
                                   {b"mono.bbs": board.mono()} if mono_done else None)
                self.assertEqual(os.listdir(board.path(name)), [])

    @testlib.not_on_windows("a FIFO: Windows has none in its file system")
    def test_fifo_as_caller_log(self):
        board = Board(self, log_path=b"calls.fifo", log=None)
        fifo = board.path(b"calls.fifo")
        os.mkfifo(fifo)
        proc = testlib.start(board, stderr=subprocess.DEVNULL)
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
        # (case, paths, message, status before, MONO done)
        cases = [
            ("300-byte caller log name", dict(log_path=long_name),
             b"Bad file name (reading " + long_name + b")", ANALYZING, False),
            ("300-byte MONO name", dict(mono_path=long_name),
             b"Bad file name (writing " + long_name + b")", END, False),
            ("300-byte ANSI name", dict(ansi_path=long_name),
             b"Bad file name (writing " + long_name + b")", CREATING_MONO, True),
            ("300-byte MONO directory", dict(mono_path=long_name + b"/mono.bbs"),
             b"Bad file name (writing " + long_name + b"/mono.bbs)", END, False),
            ("missing caller log directory", dict(log_path=b"nodir/caller.log"),
             b"Path not found (reading nodir/caller.log)", ANALYZING, False),
            ("missing MONO directory", dict(mono_path=b"nodir/mono.bbs"),
             b"Path not found (writing nodir/mono.bbs)", END, False),
            ("missing ANSI directory", dict(ansi_path=b"nodir/ansi.bbs"),
             b"Path not found (writing nodir/ansi.bbs)", CREATING_MONO, True),
        ]
        for name, paths, message, after, mono_done in cases:
            with self.subTest(name):
                board = Board(self, **paths)
                before = snapshot(board.dir)
                result = run(board)
                self.assertStopped(board, before, result, message, after,
                                   {b"mono.bbs": board.mono()} if mono_done else None)
                self.assertFalse(os.path.exists(board.path(b"nodir")))

    def test_empty_paths(self):
        cases = [("caller log", dict(log_path=b""), b"reading", ANALYZING, False),
                 ("MONO", dict(mono_path=b""), b"writing", END, False),
                 ("ANSI", dict(ansi_path=b""), b"writing", CREATING_MONO, True)]
        for name, paths, operation, after, mono_done in cases:
            with self.subTest(name):
                board = Board(self, **paths)
                before = snapshot(board.dir)
                result = run(board)
                self.assertEqual(result.returncode, 1, result.output[-300:])
                lines = result.output.split(b"\r\n")
                self.assertEqual(lines[-1], b"")
                self.assertEqual(lines[-3], b"")
                self.assertEqual(lines[-4], after)
                self.assertTrue(lines[-2] == b"Bad file name or number" or
                                lines[-2].startswith(b"Bad file name or number (" + operation),
                                lines[-2])
                self.assertUnchangedBut(board, before,
                                        {b"mono.bbs": board.mono()} if mono_done else {})
                self.assertEqual(temporary_files(board.dir), [])


# ---- The break key, for real ----

# Log-offs whose dates take turns, so the end date changes at every one and
# the redirected transcript gets a line for each: progress by the megabyte.
TURNS = b"bob logged off at 12-05-94  22:10\r\nann logged off at 12-09-94  10:00\r\n"


def large_log(path, megabytes):
    block = (b"Connect 9600 caller from Dartmouth\r\n"
             b"Executed door: TW2002.BAT\r\n"
             b"Read bulletin 3 and left a message for the sysop\r\n" + TURNS) * 9000
    with open(path, "wb") as f:
        f.write(LOG)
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

    def test_break_while_the_log_is_read_from_a_slow_fifo(self):
        board = Board(self, log_path=b"calls.fifo", log=None)
        fifo = board.path(b"calls.fifo")
        os.mkfifo(fifo)
        before = snapshot(board.dir)
        with tempfile.TemporaryFile() as out_file:
            proc = testlib.start(board, stdout=out_file, stderr=subprocess.DEVNULL)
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
                                   changed={b"mono.bbs": board.mono()} if which == b"ansi"
                                   else None, status=130)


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
        master, slave = os.openpty()

        def own_the_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        proc = testlib.start(board, stdin=slave, stdout=slave, stderr=slave,
                             preexec_fn=own_the_terminal)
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
        if not os.path.exists("/dev/full"):
            self.skipTest("this system has no /dev/full")
        board = Board(self)
        with open("/dev/full", "wb") as full:
            result = run(board, stdout=full)
        self.assertFinished(board, result)
        self.assertEqual(board.read(b"mono.bbs"), board.mono())
        self.assertEqual(board.read(b"ansi.bbs"), board.ansi())


if __name__ == "__main__":
    sys.exit(testlib.main("faults"))
