#!/usr/bin/env python3
"""Real faults for a whole quenlark run: full disks, refused access, the wrong
kind of file, bad names, the break key, a caller log over 4 GiB and a progress
stream nobody reads. Each case checks the message, the exit status, that no
input changed, that earlier bulletins are byte for byte what they were and
that no temporary bulletin file is left behind.

    python3 tests/fault_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import fcntl
import hashlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

QUENLARK = None  # the program under test, from the command line

CREDIT = b"Quenlark 1.0 - door usage bulletins for bulletin-board systems"
TEMPORARY_PREFIX = ".quenlark-"
NOBODY = 65534
GUARD_SECONDS = 120  # a hung run fails the case instead of hanging the suite

FINISHED = b"         Finished!          "
ANALYZING = b"Analyzing CALLER.LOG File."
CREATING_MONO = b"Creating MONO Screen."
CREATING_ANSI = b"Creating ANSI Screen."

# ---- The expected bulletins, rebuilt from the format rules ----

BOX_TOP = b"\xda" + b"\xc4" * 35 + b"\xc2" + b"\xc4" * 35 + b"\xbf"
BOX_BOTTOM = b"\xc0" + b"\xc4" * 35 + b"\xc1" + b"\xc4" * 35 + b"\xd9"
MONO_CELL = b"        DOOR PROGRAM         USAGE "
ANSI_CELL = b"       DOOR PROGRAM          USAGE "
NAME_COLOURS = [b"[0;32m", b"[0;36m", b"[0;33m", b"[1;31m", b"[1;34m", b"[0;37m", b"[0;35m"]
ESC = b"\x1b"


def display_name(match):
    return (match[:29] + b" " * 29)[:29]


def usage_text(match, count):
    if not match:
        return b" " * 7
    assert count < 10_000_000
    return str(count).encode().ljust(7)


def door_slots(doors, counts):
    """100 (match text, count) pairs, numbered from 0."""
    doors = list(doors) + [b""] * (100 - len(doors))
    return [(m, counts.get(m, 0)) for m in doors]


def written_rows(slots):
    return [k for k in range(1, 51) if k == 1 or slots[2 * k - 2][0]]


def mono_bulletin(title, start, end, doors, counts):
    slots = door_slots(doors, counts)
    lines = [b"@CLS@", b"  " + title + b" - Door Usage " + start + b" to " + end + b".",
             BOX_TOP, b"\xb3" + MONO_CELL + b"\xb3" + MONO_CELL + b"\xb3", BOX_BOTTOM]
    for k in written_rows(slots):
        row = b"  "
        for match, count in (slots[2 * k - 2], slots[2 * k - 1]):
            row += display_name(match) + usage_text(match, count)
        lines.append(row)
    lines += [b"\xc4" * 72, b"  " + CREDIT, b"", b"@PAUSE@"]
    return b"".join(line + b"\r\n" for line in lines)


def name_colour(number):
    return NAME_COLOURS[(number - 1) % 7 if number <= 80 else number % 7]


def ansi_bulletin(title, start, end, doors, counts):
    slots = door_slots(doors, counts)
    lines = [ESC + b"@CLS@",
             ESC + b"[40m" + ESC + b"[2J" + ESC + b"[1C" + ESC + b"[0;1;33m  " + title +
             ESC + b"[1;36m - Door Usage " + start + b" to " + end + b".",
             ESC + b"[2H " + ESC + b"[0;31m" + BOX_TOP,
             ESC + b"[3H \xb3" + ESC + b"[1;37;41m" + ANSI_CELL + ESC + b"[0;31m\xb3" +
             ESC + b"[1;37;41m" + ANSI_CELL + ESC + b"[0;31m\xb3",
             ESC + b"[4H " + BOX_BOTTOM]
    for k in written_rows(slots):
        row = ESC + b"[%dH   " % (k + 4)
        for number in (2 * k - 1, 2 * k):
            match, count = slots[number - 1]
            row += ESC + name_colour(number) + display_name(match)
            row += ESC + b"[1;37m" + usage_text(match, count)
        lines.append(row)
    lines += [ESC + b"[0;31m  " + b"\xc4" * 71, ESC + b"[0m   " + CREDIT, b"",
              ESC + b"[0m@PAUSE@", b""]
    return b"".join(line + b"\r\n" for line in lines)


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


class Board:
    """quenlark.cfg, doors.cfg, a caller log and two old bulletins."""

    def __init__(self, test, title=TITLE, log_path=b"caller.log", mono_path=b"mono.bbs",
                 ansi_path=b"ansi.bbs", log=LOG, counts=COUNTS):
        self.root = tempfile.mkdtemp(prefix="quenlark-fault-")
        os.chmod(self.root, 0o755)
        test.addCleanup(shutil.rmtree, self.root, True)
        self.title, self.counts = title, counts
        self.write(b"quenlark.cfg", b"\r\n".join(
            [title, b"reserved", log_path, mono_path, ansi_path]) + b"\r\n")
        self.write(b"doors.cfg", b"".join(d + b"\r\n" for d in DOORS))
        if log is not None and log_path and b"/" not in log_path and len(log_path) < 256:
            self.write(log_path, log)
        for path, old in ((b"mono.bbs", OLD_MONO), (b"ansi.bbs", OLD_ANSI)):
            self.write(path, old)

    def path(self, name):
        return os.path.join(os.fsencode(self.root), name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def remove(self, name):
        os.unlink(self.path(name))

    def mono(self):
        return mono_bulletin(self.title, START, END, DOORS, self.counts)

    def ansi(self):
        return ansi_bulletin(self.title, START, END, DOORS, self.counts)


def file_digest(path, info):
    try:
        with open(path, "rb") as f:
            digest = hashlib.sha256()
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
            return digest.hexdigest()
    except PermissionError:
        # Unreadable to this test too (not run as root): size and time only.
        return "unreadable %d %d" % (info.st_size, info.st_mtime_ns)


def snapshot(root):
    """Every entry under root: its kind, and a hash for a regular file."""
    entries = {}
    for directory, subdirectories, files in os.walk(root):
        for name in subdirectories + files:
            full = os.path.join(directory, name)
            info = os.lstat(full)
            key = os.path.relpath(full, root)
            if stat.S_ISREG(info.st_mode):
                entries[key] = ("file", file_digest(full, info), stat.S_IMODE(info.st_mode))
            elif stat.S_ISLNK(info.st_mode):
                entries[key] = ("link", os.readlink(full))
            else:
                entries[key] = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode))
    return entries


def temporary_files(*roots):
    found = []
    for root in roots:
        for directory, subdirectories, files in os.walk(root):
            found += [os.path.join(directory, n) for n in subdirectories + files
                      if n.startswith(TEMPORARY_PREFIX)]
    return found


class Run:
    def __init__(self, returncode, output):
        self.returncode, self.output = returncode, output


def command(unprivileged=False):
    if unprivileged and os.geteuid() == 0:
        return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                UNPRIVILEGED_COPY[0]]
    return [QUENLARK]


def run(board, unprivileged=False, stdout=subprocess.PIPE):
    result = subprocess.run(command(unprivileged), cwd=board.root, stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.PIPE, timeout=GUARD_SECONDS)
    return Run(result.returncode, result.stdout or b"")


def process_state(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "gone"


def bytes_in_pipe(fd):
    count = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return int.from_bytes(count, sys.byteorder)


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


def wait_until(condition, what, seconds=GUARD_SECONDS):
    """Polls for a state the program reaches by itself (not a timing check)."""
    deadline = time.monotonic() + seconds
    steady = 0
    while time.monotonic() < deadline:
        steady = steady + 1 if condition() else 0
        if steady >= 3:
            return
        time.sleep(0.02)
    raise AssertionError("never reached: " + what)


def open_fifo_writer(path, proc):
    """Opens a FIFO for writing once the program has opened it for reading."""
    deadline = time.monotonic() + GUARD_SECONDS
    while time.monotonic() < deadline:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            os.set_blocking(fd, True)
            return fd
        except OSError:
            if proc.poll() is not None:
                raise AssertionError("quenlark ended before opening the FIFO")
            time.sleep(0.01)
    raise AssertionError("quenlark never opened the FIFO")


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
        self.assertNotIn(b"Hit any key", out)
        self.assertUnchangedBut(board, before, changed)
        self.assertEqual(temporary_files(board.root, *extra_roots), [])

    def assertUnchangedBut(self, board, before, changed):
        now = snapshot(board.root)
        expected = dict(before)
        for name, data in changed.items():
            key = os.fsdecode(name)
            self.assertIn(key, now, "missing " + key)
            self.assertEqual(board.read(name), data, key)
            expected[key] = now[key]
        self.assertEqual(now, expected)

    def assertFinished(self, board, run_result):
        self.assertEqual(run_result.returncode, 0, run_result.output[-400:])
        self.assertEqual(temporary_files(board.root), [])


# ---- Full disks ----

class FullDisk(FaultCase):
    def test_dev_full_as_bulletin(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("this system has no /dev/full")
        cases = [
            ("MONO", dict(mono_path=b"/dev/full"), CREATING_MONO, False),
            ("ANSI", dict(ansi_path=b"/dev/full"), CREATING_ANSI, True),
        ]
        for name, paths, after, mono_done in cases:
            with self.subTest(name):
                board = Board(self, **paths)
                before = snapshot(board.root)
                result = run(board)
                self.assertStopped(board, before, result, b"Disk full (writing /dev/full)",
                                   after, {b"mono.bbs": board.mono()} if mono_done else None)
                self.assertEqual([n for n in os.listdir("/dev")
                                  if n.startswith(TEMPORARY_PREFIX)], [])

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
                before = snapshot(board.root)
                result = run(board)
                changed = {b"mono.bbs": board.mono()} if name == "ANSI" else None
                self.assertStopped(board, before, result,
                                   b"Disk full (writing " + (mono_path if name == "MONO"
                                                             else ansi_path) + b")",
                                   after, changed)


# ---- Refused access, as a user without rights ----

UNPRIVILEGED_COPY = []


class RefusedAccess(FaultCase):
    @classmethod
    def setUpClass(cls):
        cls.reason = None
        if os.geteuid() != 0:
            return  # already a user without rights
        if shutil.which("setpriv") is None:
            cls.reason = "setpriv is missing, so no unprivileged user can run the cases"
            return
        home = tempfile.mkdtemp(prefix="quenlark-program-")
        os.chmod(home, 0o755)
        cls.addClassCleanup(shutil.rmtree, home, True)
        copy = os.path.join(home, "quenlark")
        shutil.copy(QUENLARK, copy)
        os.chmod(copy, 0o755)
        UNPRIVILEGED_COPY[:] = [copy]
        probe = subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                                "--clear-groups", copy], cwd="/", capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=GUARD_SECONDS)
        if b"File not found" not in probe.stdout:
            cls.reason = ("the unprivileged user cannot run the program here: "
                          + (probe.stderr or probe.stdout).decode(errors="replace")[-200:])

    def setUp(self):
        if self.reason:
            self.skipTest(self.reason)

    def board(self, **paths):
        board = Board(self, **paths)
        if os.geteuid() == 0:
            for directory, subdirectories, files in os.walk(board.root):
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
             b"Path/File access error (reading quenlark.cfg)", None, False),
            ("unreadable doors.cfg", {}, b"doors.cfg", 0o200,
             b"Path/File access error (reading doors.cfg)", None, False),
            ("new MONO bulletin in a locked directory", dict(mono_path=b"out/mono.bbs"),
             b"out", 0o555, b"Path/File access error (writing out/mono.bbs)", END, False),
            ("old MONO bulletin in a locked directory", dict(mono_path=b"out/mono.bbs"),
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
                    if name.startswith("old"):
                        board.write(b"out/mono.bbs", OLD_MONO)
                        os.chmod(board.path(b"out/mono.bbs"), 0o666)
                os.chmod(board.path(refused), mode)
                self.addCleanup(os.chmod, board.path(refused), 0o755)
                before = snapshot(board.root)
                result = run(board, unprivileged=True)
                self.assertStopped(board, before, result, message, after,
                                   {b"mono.bbs": board.mono()} if mono_done else None)


# ---- The wrong kind of file, bad names, missing directories ----

class WrongFile(FaultCase):
    def test_directory_named_as_each_file(self):
        cases = [
            (b"quenlark.cfg", {}, b"Path/File access error (reading quenlark.cfg)", None, False),
            (b"doors.cfg", {}, b"Path/File access error (reading doors.cfg)", None, False),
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
                before = snapshot(board.root)
                result = run(board)
                self.assertStopped(board, before, result, message, after,
                                   {b"mono.bbs": board.mono()} if mono_done else None)
                self.assertEqual(os.listdir(board.path(name)), [])

    def test_fifo_as_caller_log(self):
        board = Board(self, log_path=b"calls.fifo", log=None)
        fifo = board.path(b"calls.fifo")
        os.mkfifo(fifo)
        proc = subprocess.Popen([QUENLARK], cwd=board.root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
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
                before = snapshot(board.root)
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
                before = snapshot(board.root)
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
                self.assertEqual(temporary_files(board.root), [])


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


class BreakKey(FaultCase):
    def test_break_while_scanning_a_large_log(self):
        # The progress goes to a pipe nobody reads yet, so the scan stalls in
        # the middle of the log until the break key is in.
        board = Board(self)
        large_log(board.path(b"caller.log"), 256)
        before = snapshot(board.root)
        proc = subprocess.Popen([QUENLARK], cwd=board.root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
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
        before = snapshot(board.root)
        with tempfile.TemporaryFile() as out_file:
            proc = subprocess.Popen([QUENLARK], cwd=board.root, stdin=subprocess.DEVNULL,
                                    stdout=out_file, stderr=subprocess.DEVNULL)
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
                before = snapshot(board.root)
                proc = subprocess.Popen([QUENLARK], cwd=board.root, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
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
        before = snapshot(board.root)
        with tempfile.TemporaryFile() as out_file:
            result = subprocess.run([QUENLARK], cwd=board.root, stdin=subprocess.DEVNULL,
                                    stdout=out_file, stderr=subprocess.PIPE, timeout=1800)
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
        proc = subprocess.Popen([QUENLARK], cwd=board.root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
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

        proc = subprocess.Popen([QUENLARK], cwd=board.root, stdin=slave, stdout=slave,
                                stderr=slave, preexec_fn=own_the_terminal)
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


# ---- Running ----

class CountingResult(unittest.TextTestResult):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.failed_ids = set()
        self.passed_ids = set()
        self.skipped_ids = set()

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        self.skipped_ids.add(getattr(test, "test_case", test).id())

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed_ids.add(test.id())

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self.failed_ids.add(test.id())

    def addError(self, test, err):
        super().addError(test, err)
        self.failed_ids.add(test.id())

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            self.failed_ids.add(test.id())


def main():
    global QUENLARK
    if len(sys.argv) < 2:
        print("usage: fault_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]",
              file=sys.stderr)
        return 2
    QUENLARK = os.path.abspath(sys.argv[1])
    if not os.access(QUENLARK, os.X_OK):
        print("fault_test: no program at %s" % QUENLARK, file=sys.stderr)
        print("faults: 0 passed, 1 failed, 0 skipped")
        return 1
    module = sys.modules[__name__]
    if len(sys.argv) > 2:
        suite = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[2:], module)
    else:
        suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    runner = unittest.TextTestRunner(verbosity=2, resultclass=CountingResult)
    result = runner.run(suite)
    failed = len(result.failed_ids)
    skipped = len(result.skipped_ids - result.failed_ids)
    passed = len(result.passed_ids - result.failed_ids - result.skipped_ids)
    for test, reason in result.skipped:
        print("skipped: %s: %s" % (test.id(), reason))
    print("faults: %d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 0 if failed == 0 and result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
