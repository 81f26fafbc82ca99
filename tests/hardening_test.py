#!/usr/bin/env python3
"""A run attacked as a local user would attack it: the files a run opens
vetted before a byte is read (a FIFO, a device, a socket; the root rule over
the setting files and the caller log), hard links planted where others may
write, closed standard streams. Each case runs as root and as the
unprivileged user nobody where both can meet it, and checks the message, the
exit status and the snapshot (bytes, owner, group, mode, links, attributes,
inode; no temporary file). Device nodes are made with mknod in the test's
own folder; links that only fs.protected_hardlinks=0 would let the attacker
make are made by the test as root on the attacker's behalf.

    python3 tests/hardening_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import fcntl
import os
import signal
import socket
import stat
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
import fault_test  # noqa: E402
from fault_test import (ANALYZING, CREATING_ANSI, CREATING_MONO, END, NOBODY, NOBODY_NAME, OLD_MONO, Board,  # noqa: E402
                        IdentityCase, as_user, for_board, identities, in_folder, refusal,
                        snapshot)

ZERO_DEVICE = (1, 5)  # Linux's /dev/zero: bytes for ever to a reader


def make_device(test, path, numbers=ZERO_DEVICE):
    """A character device node in the test's own folder."""
    if not sys.platform.startswith("linux"):
        test.skipTest("the device numbers are Linux's")
    if os.geteuid() != 0:
        test.skipTest("making a device node needs root (running as uid %d)" % os.geteuid())
    os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(*numbers))


def make_socket(test, path):
    """A bound Unix socket at `path`, kept open for the test."""
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    test.addCleanup(server.close)
    server.bind(path)
    server.listen(1)


def kind_refused(path, kind, reading=True, folder=None):
    what = b"reading " if reading else b"writing "
    where = path + (b" in " + folder if folder else b"")
    return b"Path/File access error (" + what + where + b"): " + kind


A_DEVICE = b"a device, not a file"
A_SOCKET = b"a socket, not a file"
A_FIFO_FOR_ROOT = b"a FIFO, which a run as root does not read"


@testlib.not_on_windows("FIFOs, device nodes, sockets and root are POSIX's")
class VettedInputs(IdentityCase):
    """Rows 2, 3 and 9: an input that is not a regular file is refused
    before a byte is read (a FIFO only for a run as root), and the run
    neither hangs nor spins."""

    def test_the_caller_log_as_each_kind_of_file(self):
        cases = [("a device", make_device, A_DEVICE, (False, True)),
                 ("a socket", make_socket, A_SOCKET, (False, True)),
                 ("a FIFO", lambda test, path: os.mkfifo(path), A_FIFO_FOR_ROOT, (False,))]
        for unprivileged in self.users():
            for name, make, kind, users in cases:
                # A suite run by a user other than root is such a user too.
                if (unprivileged or os.geteuid() != 0) not in users:
                    continue  # a FIFO is read by the board's user: fault_test
                with self.subTest(as_user(unprivileged), log=name):
                    board = Board(self, log_path=b"calls.log", log=None)
                    make(self, board.path("calls.log"))
                    if unprivileged:
                        board.give_to_nobody()
                    before, kept = snapshot(board.dir), identities(board.dir)
                    result = fault_test.run_with(board, unprivileged)
                    self.assertStopped(board, before, result,
                                       kind_refused(b"calls.log", kind), ANALYZING)
                    self.assertKeptBut(board, kept, {})

    def test_a_setting_file_as_a_device_or_a_fifo(self):
        # Root must not hang reading a FIFO or a device before the root rule
        # is checked: a board its user owns is refused for root first.
        for unprivileged in self.users():
            for name in ("quenlark.cfg", "doors.cfg"):
                for kind in ("device", "fifo"):
                    with self.subTest(as_user(unprivileged), file=name, kind=kind):
                        if kind == "fifo" and (unprivileged or os.geteuid() != 0):
                            continue  # the board user's FIFO is read (and waits)
                        board = Board(self)
                        board.remove(name)
                        if kind == "device":
                            make_device(self, board.path(name))
                        else:
                            os.mkfifo(board.path(name))
                        board.give_to_nobody()
                        before, kept = snapshot(board.dir), identities(board.dir)
                        result = fault_test.run_with(board, unprivileged)
                        if unprivileged:
                            message = kind_refused(os.fsencode(name), A_DEVICE,
                                                   folder=in_folder(board))
                        else:
                            message = for_board(refusal(
                                NOBODY_NAME, b"may change the board folder", NOBODY_NAME),
                                board)
                        self.assertStopped(board, before, result, message, None)
                        self.assertKeptBut(board, kept, {})

    def test_a_root_owned_fifo_setting_file_is_refused_to_root(self):
        if os.geteuid() != 0:
            self.skipTest("runs as root (running as uid %d)" % os.geteuid())
        board = Board(self)
        board.remove("doors.cfg")
        os.mkfifo(board.path("doors.cfg"))
        before = snapshot(board.dir)
        result = testlib.run(board)
        self.assertStopped(board, before, result,
                           kind_refused(b"doors.cfg", A_FIFO_FOR_ROOT,
                                        folder=in_folder(board)), None)


@testlib.not_on_windows("root and other users are POSIX's")
class CallerLogRootRule(IdentityCase):
    """The caller log's folder is the board user's, as the BBS writes
    the log: a root run is refused with the command that runs the board as
    that user, before the log is opened."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("the rule is for runs as root (running as uid %d)" % os.geteuid())
        if self.reason:
            self.skipTest(self.reason)

    def test_a_log_another_user_may_change_is_refused(self):
        secret = None

        def log_folder_owned(board):
            os.mkdir(board.path("logs"))
            testlib.write(board.path("logs/caller.log"), fault_test.LOG)
            os.chown(board.path("logs"), NOBODY, NOBODY)

        def link_to_a_root_file(board):
            # The board user's folder, and in it a link to a file only root reads.
            os.mkdir(board.path("logs"))
            os.chown(board.path("logs"), NOBODY, NOBODY)
            os.symlink(secret, board.path("logs/caller.log"))
            os.chown(board.path("logs/caller.log"), NOBODY, NOBODY, follow_symlinks=False)

        def log_owned(board):
            os.mkdir(board.path("logs"))
            testlib.write(board.path("logs/caller.log"), fault_test.LOG)
            os.chown(board.path("logs/caller.log"), NOBODY, NOBODY)

        def log_fifo_in_users_folder(board):
            os.mkdir(board.path("logs"))
            os.mkfifo(board.path("logs/caller.log"))
            os.chown(board.path("logs"), NOBODY, NOBODY)

        cases = [("the log's folder is the board user's", log_folder_owned,
                  b"may change the folder logs"),
                 ("a link to a root-only file there", link_to_a_root_file,
                  b"may change the folder logs"),
                 ("a FIFO there", log_fifo_in_users_folder, b"may change the folder logs"),
                 ("the log is the board user's", log_owned, b"may change logs/caller.log")]
        for name, plant, what in cases:
            with self.subTest(name):
                board = Board(self, log_path=b"logs/caller.log")
                secret = os.path.join(os.path.dirname(board.dir), "secret")
                testlib.write(secret, b"12345678 logged off at ABCDEFGH\r\n")
                os.chmod(secret, 0o600)
                plant(board)
                before, kept = snapshot(board.dir), identities(board.dir)
                result = testlib.run(board)
                self.assertStopped(board, before, result,
                                   for_board(refusal(NOBODY_NAME, what, NOBODY_NAME), board),
                                   None)
                self.assertKeptBut(board, kept, {})

    def test_the_same_board_as_its_user_finishes(self):
        # What the refusal suggests works: the board user's own run.
        board = Board(self, log_path=b"logs/caller.log")
        os.mkdir(board.path("logs"))
        testlib.write(board.path("logs/caller.log"), fault_test.LOG)
        board.give_to_nobody()
        result = fault_test.run_with(board, unprivileged=True)
        self.assertFinished(board, result)
        self.assertEqual(board.read("mono.bbs"), board.mono())


@testlib.not_on_windows("hard links and other users are POSIX's")
class PlantedHardLinks(IdentityCase):
    """A second hard link named like the bulletin, in a folder others
    may write (sticky or not), to a file of the run's user: refused, named,
    and the file it leads to is kept."""

    def test_a_second_link_in_a_folder_others_may_write_is_refused(self):
        for unprivileged in self.users():
            for mode in (0o1777, 0o777):
                with self.subTest(as_user(unprivileged), folder=oct(mode)):
                    board = Board(self, mono_path=b"pub/mono.bbs")
                    os.mkdir(board.path("pub"))
                    os.chmod(board.path("pub"), mode)
                    victim = os.path.join(os.path.dirname(board.dir), "victim")
                    testlib.write(victim, b"the run's user's own file\n")
                    if unprivileged:
                        board.give_to_nobody()
                        os.chown(board.path("pub"), 0, 0)
                        os.chown(victim, NOBODY, NOBODY)
                    # Made by the test for the attacker, as only a system
                    # with fs.protected_hardlinks=0 would let them.
                    os.link(victim, board.path("pub/mono.bbs"))
                    before, kept = snapshot(board.dir), identities(board.dir)
                    victim_before = testlib.entry(victim)
                    result = fault_test.run_with(board, unprivileged)
                    message = (b"Path/File access error (writing pub/mono.bbs): a second hard "
                               b"link, in a folder others may write")
                    after = END
                    if mode == 0o777 and not unprivileged and os.geteuid() == 0:
                        # Root refuses a folder every user may change anyway.
                        message = for_board(refusal(b"every user", b"may change the folder pub"),
                                            board)
                        after = None
                    self.assertStopped(board, before, result, message, after)
                    self.assertKeptBut(board, kept, {})
                    self.assertEqual(testlib.entry(victim), victim_before)

    def test_a_second_link_in_the_users_own_folder_is_rewritten(self):
        # The link a sysop made on purpose (a web folder) still gets the new bytes.
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self)
                os.link(board.path("mono.bbs"), board.path("mono.link"))
                if unprivileged:
                    board.give_to_nobody()
                kept = identities(board.dir)
                result = fault_test.run_with(board, unprivileged)
                self.assertFinished(board, result)
                self.assertKeptBut(board, kept, {"mono.bbs": board.mono(),
                                                 "mono.link": board.mono(),
                                                 "ansi.bbs": board.ansi()})


def open_files(pid):
    """What the open descriptors of a process name, as far as can be seen
    (they come and go while it starts)."""
    targets = []
    try:
        descriptors = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return targets
    for fd in descriptors:
        try:
            targets.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
        except OSError:
            pass
    return targets


def cpu_ticks(pid):
    """User and system clock ticks of a process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


@testlib.not_on_windows("POSIX descriptors")
class ClosedStandardStreams(IdentityCase):
    """With descriptors 0 to 2 closed, the run's own files must not take
    them (the break key's pipe on 0 and 1 would get the status lines)."""

    def command(self, unprivileged):
        return (["sh", "-c", 'exec "$@" <&- >&- 2>&-', "sh"] +
                testlib.command(unprivileged))

    def test_closed_streams_are_opened_on_dev_null(self):
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self)
                if unprivileged:
                    board.give_to_nobody()
                kept = identities(board.dir)
                done = subprocess.run(self.command(unprivileged), cwd=board.dir,
                                      timeout=testlib.GUARD_SECONDS)
                self.assertEqual(done.returncode, 0)
                self.assertKeptBut(board, kept, {"mono.bbs": board.mono(),
                                                 "ansi.bbs": board.ansi()})

    def test_waiting_on_a_fifo_log_with_closed_streams(self):
        board = Board(self, log_path=b"calls.fifo", log=None)
        os.mkfifo(board.path("calls.fifo"))
        self.for_board_user(board)
        proc = subprocess.Popen(self.command(True), cwd=board.dir)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        testlib.wait_for(lambda: any(target.endswith("calls.fifo")
                                     for target in open_files(proc.pid)),
                         "the run to open the FIFO")
        streams = [os.readlink("/proc/%d/fd/%d" % (proc.pid, fd)) for fd in (0, 1, 2)]
        self.assertEqual(streams, ["/dev/null"] * 3)
        # Waiting, not spinning: the run's processor time stays put while
        # nobody writes (it used to poll in a loop, 54,588 times in 2 s).
        before = cpu_ticks(proc.pid)
        time.sleep(0.5)
        self.assertLessEqual(cpu_ticks(proc.pid) - before, 5, "processor time while waiting")
        fd = fault_test.open_fifo_writer(board.path("calls.fifo"), proc)
        with os.fdopen(fd, "wb") as writer:
            writer.write(fault_test.LOG)
        self.assertEqual(proc.wait(timeout=testlib.GUARD_SECONDS), 0)
        self.assertEqual(board.read("mono.bbs"), board.mono())


# ---- Putting a bulletin in place: no reservation, names that cannot be given ----

class PrivateMount:
    """A file system mounted in a mount namespace of the test's own, held by
    a process that sleeps there: the test reaches its files through
    /proc/PID/root, and runs the program inside with nsenter."""

    def __init__(self, test, script, *args):
        if os.geteuid() != 0:
            test.skipTest("a mount namespace needs root (running as uid %d)" % os.geteuid())
        fault_test.needs(test, "unshare", "nsenter", "mount")
        self.process = subprocess.Popen(
            ["unshare", "-m", "--propagation", "private", "sh", "-c",
             script + ' && echo mounted && exec sleep 600', "sh"] + list(args),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        test.addCleanup(self.stop)
        if self.process.stdout.readline() != b"mounted\n":
            self.process.wait()
            reason = self.process.stderr.read().decode(errors="replace").strip()
            print("hardening: cannot mount here, skipped: " + reason, file=sys.stderr)
            test.skipTest("cannot mount here: " + reason)

    def view(self, path):
        """`path` as the namespace sees it."""
        return "/proc/%d/root%s" % (self.process.pid, os.path.abspath(path))

    def run(self, board, unprivileged=False, args=()):
        program = ["nsenter", "-t", str(self.process.pid), "-m", "--wdns=" + board.dir, "--"]
        done = subprocess.run(program + testlib.command(unprivileged) + list(args),
                              stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=testlib.GUARD_SECONDS,
                              preexec_fn=fault_test.with_limits())
        return testlib.Run(done.returncode, done.stdout, done.stderr)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def fill(path, leave):
    """Writes to `path` until the disk is full, then frees `leave` bytes of
    it (room for part of a bulletin, so a write that was not checked first
    would change some of the old bytes before it failed), and syncs."""
    with open(path, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\xff" * 1024)
        except OSError:
            pass
        f.truncate(max(0, f.tell() - leave))
        os.fsync(f.fileno())
    os.sync()


LONG_TITLE = b"The Lighthouse at the End of the Long Harbor Wall BBS " * 100


@testlib.not_on_windows("a loop-mounted ext2 and a tmpfs in a mount namespace, Linux's")
class NoRoomReserved(IdentityCase):
    """Rewriting in place (a second hard link) where the file system
    reserves nothing (EOPNOTSUPP from fallocate: ext2 with 1 KiB blocks) and
    the disk is full must leave the old bulletin whole, never half
    overwritten."""

    def ext2(self, board):
        fault_test.needs(self, "mkfs.ext2")
        image = os.path.join(os.path.dirname(board.dir), "disk.img")
        with open(image, "wb") as f:
            f.truncate(1 << 20)
        made = subprocess.run(["mkfs.ext2", "-q", "-b", "1024", "-m", "0", "-F", image],
                              capture_output=True)
        if made.returncode != 0:
            self.skipTest("mkfs.ext2 failed: " + made.stderr.decode(errors="replace"))
        os.mkdir(board.path("disk"))
        return PrivateMount(self, 'mount -o loop "$1" "$2"', image, board.path("disk"))

    def tmpfs(self, board):
        os.mkdir(board.path("disk"))
        return PrivateMount(self, 'mount -t tmpfs -o size=64k,mode=0755 tmpfs "$1"',
                            board.path("disk"))

    def test_full_disk_without_reservation_keeps_the_old_bulletin(self):
        # (file system, old bulletin, bytes left free, finishes): the new
        # MONO bulletin is about 6 KiB; an old one of 5 bytes holds one block
        # (one page on tmpfs), one of 10,000 bytes ten. With 4 KiB free, a
        # write not checked first would change 4 KiB of the old bulletin and
        # then fail.
        cases = [("ext2, new longer than the old blocks", self.ext2, b"old\r\n", 4096, False),
                 ("ext2, new within the old blocks", self.ext2, OLD_MONO * 5, 4096, True),
                 ("ext2, within the old blocks, disk full", self.ext2, OLD_MONO * 5, 0, True),
                 ("tmpfs, reserved", self.tmpfs, b"old\r\n", 0, False)]
        for unprivileged in self.users():
            for name, mount, old, leave, finishes in cases:
                with self.subTest(as_user(unprivileged), case=name):
                    board = Board(self, title=LONG_TITLE, mono_path=b"disk/mono.bbs")
                    disk = mount(board)
                    inside = disk.view(board.dir)
                    testlib.write(os.path.join(inside, "disk/mono.bbs"), old)
                    os.link(os.path.join(inside, "disk/mono.bbs"),
                            os.path.join(inside, "disk/mono.link"))
                    if unprivileged:
                        give_tree_to_nobody(inside)
                    fill(os.path.join(inside, "disk/filler"), leave)
                    self.assertGreater(len(board.mono()), 4096)
                    self.assertLess(len(board.mono()), len(OLD_MONO * 5))
                    before = identities(inside)
                    result = disk.run(board, unprivileged)
                    now = identities(inside)
                    if finishes:
                        self.assertEqual(result.returncode, 0, result.output[-300:])
                        for key in ("disk/mono.bbs", "disk/mono.link"):
                            self.assertEqual(now[key][0].content, board.mono())
                            self.assertEqual(now[key][2], before[key][2])
                        self.assertEqual(now["ansi.bbs"][0].content, board.ansi())
                    else:
                        self.assertEqual(result.returncode, 1, result.output[-300:])
                        self.assertTrue(result.output.endswith(
                            CREATING_MONO + b"\r\n\r\n"
                            + testlib.located(board, b"Disk full (writing disk/mono.bbs)")
                            + b"\r\n"),
                            result.output[-300:])
                        self.assertEqual(now, before)
                    self.assertEqual(testlib.temporary_files(inside), [])


    def board_of_size(self, remainder):
        """A board on the ext2 disk whose MONO bulletin is `remainder` bytes
        past a whole number of 1 KiB blocks, from the golden model."""
        for cut in range(4096):
            title = LONG_TITLE[:len(LONG_TITLE) - cut]
            board = Board(self, title=title, mono_path=b"disk/mono.bbs")
            if len(board.mono()) % 1024 == remainder:
                return board
        self.fail("no title gives a MONO bulletin of %d bytes past a block" % remainder)

    def test_grown_in_place_without_reservation(self):
        # ext2 reserves nothing (no fallocate): the new bytes past the old end
        # are written first, taking their blocks, and a full disk cuts them
        # back. (case, MONO bytes past a block, old bulletin from the new
        # size, bytes left free, message)
        cases = [
            ("grown, with room", 0, lambda n: b"old\r\n", 64 << 10, None),
            ("grown, the disk full", 0, lambda n: b"old\r\n", 0,
             b"Disk full (writing disk/mono.bbs)"),
            ("exactly the old file's blocks, the disk full", 0, lambda n: b"o" * (n - 1000), 0,
             None),
            ("one byte past them, the disk full", 1, lambda n: b"o" * (n - 501), 0,
             b"Disk full (writing disk/mono.bbs)"),
            ("an old file with a hole", 0, None, 64 << 10,
             b"Path/File access error (writing disk/mono.bbs): this file system reserves no "
             b"room for a bulletin rewritten in place, and the old file does not hold blocks "
             b"for all of its 10240 bytes"),
        ]
        for unprivileged in self.users():
            for name, remainder, old, leave, message in cases:
                with self.subTest(as_user(unprivileged), case=name):
                    board = self.board_of_size(remainder)
                    disk = self.ext2(board)
                    inside = disk.view(board.dir)
                    bulletin = os.path.join(inside, "disk/mono.bbs")
                    if old is None:
                        self.write_sparse(bulletin)
                    else:
                        testlib.write(bulletin, old(len(board.mono())))
                    os.link(bulletin, os.path.join(inside, "disk/mono.link"))
                    if unprivileged:
                        give_tree_to_nobody(inside)
                    fill(os.path.join(inside, "disk/filler"), leave)
                    before = identities(inside)
                    # --check foretells what the file system cannot do, not a
                    # full disk.
                    check = disk.run(board, unprivileged, ["--check"])
                    foretold = message is not None and b"reserves no room" in message
                    self.assertEqual(check.returncode, 1 if foretold else 0, check.output)
                    if foretold:
                        self.assertIn(b"failure: " + testlib.located(board, message) + b"\n",
                                      check.output)
                    result = disk.run(board, unprivileged)
                    now = identities(inside)
                    if message is None:
                        self.assertEqual(result.returncode, 0, result.output[-300:])
                        for key in ("disk/mono.bbs", "disk/mono.link"):
                            self.assertEqual(now[key][0].content, board.mono())
                            self.assertEqual(now[key][2], before[key][2])
                        self.assertEqual(now["ansi.bbs"][0].content, board.ansi())
                    else:
                        self.assertEqual(result.returncode, 1, result.output[-300:])
                        self.assertTrue(result.output.endswith(
                            CREATING_MONO + b"\r\n\r\n" + testlib.located(board, message)
                            + b"\r\n"), result.output[-400:])
                        self.assertEqual(now, before)
                    self.assertEqual(testlib.temporary_files(inside), [])

    @staticmethod
    def write_sparse(path):
        """1 KiB, a hole, 1 KiB: its blocks do not hold all of its bytes."""
        with open(path, "wb") as f:
            f.write(b"x" * 1024)
            f.seek(9216)
            f.write(b"y" * 1024)


@testlib.not_on_windows("strace and a second hard link")
class ReservationErrors(IdentityCase):
    """A bulletin rewritten in place (a second hard link) whose room is
    reserved with fallocate: only a reservation that succeeds counts, one a
    signal cut short is tried again, and where the file system reserves
    nothing the new bytes past the old end are written first."""

    def setUp(self):
        fault_test.needs(self, "strace")

    def test_a_grown_mono_bulletin_is_cut_back_when_the_ansi_one_fails(self):
        # The MONO bulletin grows past its old end as it is made (nothing
        # reserved); the ANSI one, a new file renamed over the old, then
        # fails at its sync (the run's first): the MONO one is as it was.
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self, title=LONG_TITLE)
                self.assertGreater(len(board.mono()), 4096)
                board.write("mono.bbs", b"old\r\n")
                os.link(board.path("mono.bbs"), board.path("mono.link"))
                if unprivileged:
                    board.give_to_nobody()
                before, kept = snapshot(board.dir), identities(board.dir)
                log = os.path.join(os.path.dirname(board.dir), "strace.log")
                result = traced(board, unprivileged, "fallocate:error=EOPNOTSUPP",
                                "fsync:error=EIO:when=1", trace="fallocate,fsync,pwrite64,ftruncate",
                                log=log)
                self.assertStopped(board, before, result,
                                   b"Device I/O error (writing ansi.bbs)", CREATING_ANSI)
                self.assertKeptBut(board, kept, {})
                calls = testlib.read(log).decode(errors="replace")
                self.assertIn("pwrite64(", calls)  # grown, then cut back
                self.assertIn("ftruncate(", calls)

    def test_each_answer_of_fallocate(self):
        nothing_reserved = "fallocate:error=EOPNOTSUPP"
        # (case, injections, message or None, fallocate calls at least)
        cases = [
            ("a reservation cut short by a signal, tried again",
             ["fallocate:error=EINTR:when=1"], None, 3),
            ("EIO", ["fallocate:error=EIO:when=1"],
             b"Device I/O error (writing mono.bbs)", 1),
            ("nothing reserved (EOPNOTSUPP): grown past the old end", [nothing_reserved],
             None, 2),
            ("nothing reserved (ENOSYS)", ["fallocate:error=ENOSYS"], None, 2),
            ("nothing reserved, the disk full past the old end",
             [nothing_reserved, "pwrite64:error=ENOSPC:when=1"],
             b"Disk full (writing mono.bbs)", 1),
            ("ftruncate cut short by a signal, tried again", ["ftruncate:error=EINTR:when=1"],
             None, 2),
        ]
        for unprivileged in self.users():
            for name, injections, message, calls in cases:
                with self.subTest(as_user(unprivileged), case=name):
                    # The new bulletins are longer than the old ones' blocks.
                    board = Board(self, title=LONG_TITLE)
                    self.assertGreater(min(len(board.mono()), len(board.ansi())), 4096)
                    board.write("mono.bbs", b"old\r\n")
                    os.link(board.path("mono.bbs"), board.path("mono.link"))
                    os.link(board.path("ansi.bbs"), board.path("ansi.link"))
                    if unprivileged:
                        board.give_to_nobody()
                    before, kept = snapshot(board.dir), identities(board.dir)
                    log = os.path.join(os.path.dirname(board.dir), "strace.log")
                    result = traced(board, unprivileged, *injections,
                                    trace="fallocate,ftruncate,pwrite64", log=log)
                    traced_calls = testlib.read(log).decode(errors="replace")
                    if message is None:
                        self.assertFinished(board, result)
                        self.assertKeptBut(board, kept, {
                            "mono.bbs": board.mono(), "mono.link": board.mono(),
                            "ansi.bbs": board.ansi(), "ansi.link": board.ansi()})
                    else:
                        self.assertStopped(board, before, result, message, CREATING_MONO)
                        self.assertKeptBut(board, kept, {})
                    self.assertGreaterEqual(traced_calls.count("fallocate("), calls,
                                            traced_calls)


def give_tree_to_nobody(top):
    for directory, subdirectories, files in os.walk(top):
        for name in [directory] + [os.path.join(directory, n) for n in subdirectories + files]:
            os.chown(name, NOBODY, NOBODY, follow_symlinks=False)


def traced(board, unprivileged, *injections, trace=None, log=os.devnull):
    """A run under strace with `injections` (-e inject=...), the calls of
    `trace` (-e trace=...) written to `log`."""
    strace = ["strace", "-f", "-qq", "-o", log]
    if trace:
        strace += ["-e", "trace=" + trace]
    for injection in injections:
        strace += ["-e", "inject=" + injection]
    done = subprocess.run(strace + testlib.command(unprivileged), cwd=board.dir,
                          stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=testlib.GUARD_SECONDS, preexec_fn=fault_test.with_limits(),
                          env=fault_test.without_leak_check())
    return testlib.Run(done.returncode, done.stdout, done.stderr)


@testlib.not_on_windows("strace, POSIX signals and a bind mount")
class NamingFailures(IdentityCase):
    """Each failure to name the new file with its true
    message, or rewriting in place where that works; no temporary file left
    by a signal between naming and renaming."""

    def setUp(self):
        fault_test.needs(self, "strace")

    def test_each_failure_with_its_message(self):
        # (case, bulletin removed first, injection, message, status before)
        # The new MONO file is synced as it is made; it is named once the ANSI
        # one is made too, after "Creating ANSI Screen.".
        cases = [
            ("fsync EINVAL", None, "fsync:error=EINVAL:when=1",
             b"Device I/O error (writing mono.bbs)", CREATING_MONO),
            ("linkat ENOSPC replacing", None, "linkat:error=ENOSPC:when=1",
             b"Disk full (writing mono.bbs)", CREATING_ANSI),
            ("linkat ENOSPC, a new bulletin", "mono.bbs", "linkat:error=ENOSPC:when=1",
             b"Disk full (writing mono.bbs)", CREATING_ANSI),
            ("a name that appeared meanwhile", "mono.bbs", "linkat:error=EEXIST:when=1",
             b"Path/File access error (writing mono.bbs)", CREATING_ANSI),
            ("rename EACCES", None, "rename,renameat,renameat2:error=EACCES:when=1",
             b"Path/File access error (writing mono.bbs)", CREATING_ANSI),
        ]
        for unprivileged in self.users():
            for name, removed, injection, message, after in cases:
                with self.subTest(as_user(unprivileged), case=name):
                    board = Board(self)
                    if removed:
                        board.remove(removed)
                    if unprivileged:
                        board.give_to_nobody()
                    before, kept = snapshot(board.dir), identities(board.dir)
                    result = traced(board, unprivileged, injection)
                    self.assertStopped(board, before, result, message, after)
                    self.assertKeptBut(board, kept, {})

    def test_the_second_rename_failing_says_the_mono_bulletin_is_new(self):
        # Both bulletins are made; the MONO one is renamed into place, and the
        # ANSI one's rename, right after it, is refused.
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self)
                if unprivileged:
                    board.give_to_nobody()
                before, kept = snapshot(board.dir), identities(board.dir)
                result = traced(board, unprivileged,
                                "rename,renameat,renameat2:error=EACCES:when=2")
                message = (testlib.located(board, b"Path/File access error (writing ansi.bbs)")
                           + b": the MONO bulletin is new, but the ANSI bulletin is "
                             b"yesterday's")
                self.assertEqual(result.returncode, 1, result.output[-300:])
                self.assertTrue(result.output.endswith(
                    CREATING_ANSI + b"\r\n\r\n" + message + b"\r\n"), result.output[-400:])
                self.assertUnchangedBut(board, before, {b"mono.bbs": board.mono()})
                self.assertKeptBut(board, kept, {"mono.bbs": board.mono()})
                self.assertEqual(testlib.temporary_files(board.dir), [])

    def test_names_that_cannot_be_given_are_rewritten_in_place(self):
        cases = [("linkat EXDEV", None, "linkat:error=EXDEV:when=1"),
                 ("linkat EXDEV, a new bulletin", "mono.bbs", "linkat:error=EXDEV:when=1"),
                 ("rename EBUSY", None, "rename,renameat,renameat2:error=EBUSY:when=1"),
                 ("rename EXDEV", None, "rename,renameat,renameat2:error=EXDEV:when=1")]
        for unprivileged in self.users():
            for name, removed, injection in cases:
                with self.subTest(as_user(unprivileged), case=name):
                    board = Board(self)
                    if removed:
                        board.remove(removed)
                    if unprivileged:
                        board.give_to_nobody()
                    before = snapshot(board.dir)
                    inode = None if removed else os.stat(board.path("mono.bbs")).st_ino
                    result = traced(board, unprivileged, injection)
                    self.assertFinished(board, result)
                    self.assertUnchangedBut(board, before, {b"mono.bbs": board.mono(),
                                                            b"ansi.bbs": board.ansi()})
                    if inode is not None:
                        self.assertEqual(os.stat(board.path("mono.bbs")).st_ino, inode)

    def test_a_bind_mounted_bulletin_is_rewritten_in_place(self):
        # A real EBUSY: the bulletin's name is a mount point.
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self)
                source = os.path.join(os.path.dirname(board.dir), "published.bbs")
                testlib.write(source, OLD_MONO)
                if unprivileged:
                    board.give_to_nobody()
                    os.chown(source, NOBODY, NOBODY)
                disk = PrivateMount(self, 'mount --bind "$1" "$2"', source,
                                    board.path("mono.bbs"))
                inode = os.stat(source).st_ino
                result = disk.run(board, unprivileged)
                self.assertEqual(result.returncode, 0, result.output[-300:])
                self.assertEqual(testlib.read(source), board.mono())
                self.assertEqual(os.stat(source).st_ino, inode)
                self.assertEqual(testlib.temporary_files(disk.view(board.dir)), [])

    def test_a_socket_as_a_bulletin_is_not_a_file(self):
        # Its own message, not "Disk not ready".
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self)
                board.remove("ansi.bbs")
                make_socket(self, board.path("ansi.bbs"))
                if unprivileged:
                    board.give_to_nobody()
                before, kept = snapshot(board.dir), identities(board.dir)
                result = fault_test.run_with(board, unprivileged)
                self.assertStopped(board, before, result,
                                   kind_refused(b"ansi.bbs", A_SOCKET, reading=False),
                                   fault_test.CREATING_MONO)
                self.assertKeptBut(board, kept, {})

    def test_a_signal_between_naming_and_renaming_leaves_no_file(self):
        # SIGUSR1 (or SIGQUIT, SIGALRM) as the temporary name is made must
        # not kill the run with the name left behind: held back, it ends
        # the run once both bulletins are in place.
        for unprivileged in self.users():
            for number in (signal.SIGUSR1, signal.SIGQUIT, signal.SIGALRM):
                with self.subTest(as_user(unprivileged), signal=signal.Signals(number).name):
                    board = Board(self)
                    if unprivileged:
                        board.give_to_nobody()
                    kept = identities(board.dir)
                    result = traced(board, unprivileged,
                                    "linkat:signal=%d:when=1" % number)
                    self.assertIn(result.returncode, (-number, 128 + number))
                    self.assertKeptBut(board, kept, {"mono.bbs": board.mono(),
                                                     "ansi.bbs": board.ansi()})


@testlib.not_on_windows("flock and file owners are POSIX's")
class LeftTemporaries(IdentityCase):
    """A `.quenlark-*` that a killed run left (SIGKILL, a power cut)
    is removed by the next replacement in that folder, if this user owns it
    (or, for a run as root, the folder is one only root may write, where a
    new file took the owner of the bulletin it was to replace), it is older
    than the run and no open file holds its lock."""

    def test_only_files_left_by_a_run_of_this_user_go(self):
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self)
                old = time.time() - 3600
                names = {"left": ".quenlark-Left01", "locked": ".quenlark-Lock01",
                         "fresh": ".quenlark-Frsh01", "others": ".quenlark-Othr01",
                         "link": ".quenlark-Link01", "longer": ".quenlark-Longer01"}
                for key, name in names.items():
                    if key == "link":
                        os.symlink("mono.bbs", board.path(name))
                        continue
                    testlib.write(board.path(name), b"a new bulletin, half made")
                if unprivileged:
                    board.give_to_nobody()
                if os.geteuid() == 0:
                    os.chown(board.path(names["others"]), 1, 1)
                for key, name in names.items():
                    if key != "fresh":
                        os.utime(board.path(name), (old, old), follow_symlinks=False)
                future = time.time() + 3600
                os.utime(board.path(names["fresh"]), (future, future))
                holder = os.open(board.path(names["locked"]), os.O_RDONLY)
                self.addCleanup(os.close, holder)
                fcntl.flock(holder, fcntl.LOCK_EX)
                result = fault_test.run_with(board, unprivileged)
                self.assertFinished_allowing_temporaries(board, result)
                left = sorted(n for n in os.listdir(board.dir) if n.startswith(".quenlark-"))
                # The board folder is root's own (mode 0700) for a run as
                # root, and nobody's for a run as nobody.
                others_kept = unprivileged
                self.assertEqual(left, sorted(v for k, v in names.items() if k != "left" and
                                              (k != "others" or others_kept)))

    def assertFinished_allowing_temporaries(self, board, result):
        self.assertEqual(result.returncode, 0, result.output[-300:])
        self.assertEqual(board.read("mono.bbs"), board.mono())


def inode_flags(path):
    """The lsattr letters of a file, as a set."""
    shown = subprocess.run(["lsattr", "-d", path], check=True, capture_output=True).stdout
    return set(shown.split()[0].decode()) - {"-"}


@testlib.not_on_windows("inode flags (chattr) and append-only folders are Linux's")
class InodeFlags(IdentityCase):
    def setUp(self):
        fault_test.needs(self, "chattr", "lsattr")

    def test_flags_are_kept_on_the_replaced_bulletin(self):
        # +d (no dump) and +A (no atime) survive the replacement.
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self)
                if unprivileged:
                    board.give_to_nobody()
                flagged = subprocess.run(["chattr", "+dA", board.path("mono.bbs")],
                                         capture_output=True)
                if flagged.returncode != 0:
                    self.skipTest("this file system keeps no inode flags")
                flags = inode_flags(board.path("mono.bbs"))
                self.assertLessEqual({"d", "A"}, flags)
                before = identities(board.dir)
                result = fault_test.run_with(board, unprivileged)
                self.assertFinished(board, result)
                now = self.assertKeptBut(board, before, {"mono.bbs": board.mono(),
                                                         "ansi.bbs": board.ansi()})
                self.assertNotEqual(now["mono.bbs"][2], before["mono.bbs"][2])
                self.assertEqual(inode_flags(board.path("mono.bbs")), flags)

    def test_an_append_only_folder_is_rewritten_in_place(self):
        # A folder that takes new entries but lets none go: no run may leave
        # a complete `.quenlark-*` it cannot remove, and fail.
        if os.geteuid() != 0:
            self.skipTest("chattr +a needs root")
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self, mono_path=b"out/mono.bbs", ansi_path=b"out/ansi.bbs")
                os.mkdir(board.path("out"))
                board.write("out/mono.bbs", OLD_MONO)  # the ANSI bulletin is new
                if unprivileged:
                    board.give_to_nobody()
                locked = subprocess.run(["chattr", "+a", board.path("out")],
                                        capture_output=True)
                if locked.returncode != 0:
                    self.skipTest("this file system has no append-only folders")
                self.addCleanup(subprocess.run, ["chattr", "-a", board.path("out")])
                inode = os.stat(board.path("out/mono.bbs")).st_ino
                before = snapshot(board.dir)
                result = fault_test.run_with(board, unprivileged)
                self.assertFinished(board, result)
                self.assertEqual(sorted(os.listdir(board.path("out"))), ["ansi.bbs", "mono.bbs"])
                self.assertEqual(board.read("out/mono.bbs"), board.mono())
                self.assertEqual(board.read("out/ansi.bbs"), board.ansi())
                self.assertEqual(os.stat(board.path("out/mono.bbs")).st_ino, inode)
                now = snapshot(board.dir)
                self.assertEqual(now["out/mono.bbs"]._replace(content=None),
                                 before["out/mono.bbs"]._replace(content=None))


@testlib.not_on_windows("POSIX address-space limits")
class AddressSpaceSweep(IdentityCase):
    """Every `ulimit -v` from just above what the loader needs ends the run
    finished or with the out-of-memory report, never in an abort: so close to
    the loader's need the runtime may not even set its reserve for exceptions
    aside, and the first failed allocation ends in std::terminate."""

    def run_limited(self, doors, kilobytes, unprivileged=False, args=()):
        board = Board(self)
        board.set_doors(doors)
        if unprivileged:
            board.give_to_nobody()
        before = snapshot(board.dir)
        return board, before, testlib.finish(board, testlib.start(
            board, unprivileged=unprivileged, args=args,
            preexec_fn=fault_test.with_limits(address_space=kilobytes << 10)))

    def loader_failed(self, result):
        # The program itself never ends with 127 and silent standard output.
        return result.returncode == 127 and result.output == b""

    def loader_minimum(self):
        """The KiB of address space from which the loader starts the program
        (to 16 KiB), after a probe that it runs at all in 64 MiB."""
        probe = self.run_limited(fault_test.DOORS, 64 << 10)[2]
        if probe.returncode != 0:
            self.skipTest("the program cannot run in 64 MiB of address space here "
                          "(an emulator or a sanitizer build)")
        low, high = 1024, 64 << 10  # KiB: the loader fails at low, not at high
        while high - low > 16:
            middle = (low + high) // 2
            if self.loader_failed(self.run_limited(fault_test.DOORS, middle)[2]):
                low = middle
            else:
                high = middle
        print("hardening: the loader needs about %d KiB here" % high, file=sys.stderr)
        return high

    def test_every_limit_from_the_loaders_minimum_ends_in_a_report(self):
        high = self.loader_minimum()
        big_doors = [bytes([65 + k % 26]) * 32767 for k in range(100)]
        for unprivileged, doors in ((False, fault_test.DOORS), (False, big_doors),
                                    (True, fault_test.DOORS)):
            if unprivileged and unprivileged not in self.users():
                continue
            for kilobytes in range(high - 64, high + 1024 + 1, 64):
                with self.subTest(as_user(unprivileged), doors=len(doors[0]),
                                  kilobytes=kilobytes):
                    board, before, result = self.run_limited(doors, kilobytes, unprivileged)
                    if self.loader_failed(result):
                        continue
                    self.assertIn(result.returncode, (0, 1),
                                  (result.output[-200:], result.stderr[-200:]))
                    self.assertEqual(testlib.temporary_files(board.dir), [])
                    if result.returncode == 0:
                        continue
                    self.assertTrue(result.output.endswith(b"\r\nOut of memory\r\n"),
                                    result.output[-200:])
                    # Stopped at either bulletin: neither changed.
                    self.assertUnchangedBut(board, before, {})


    def test_out_of_memory_with_quiet_is_said_on_standard_error_alone(self):
        # The report must follow --quiet even where memory runs out before
        # the command line is read or before the run sets its report up: a
        # handler set for the console form wrote "Out of memory" on standard
        # output, and one that allocates aborts. Page by page just above the
        # loader's need, then more coarsely.
        high = self.loader_minimum()
        limits = list(range(high - 64, high + 512, 4)) + list(range(high + 512,
                                                                    high + 4096, 64))
        for args in (["--quiet"], ["-q", "."]):
            outcomes = set()
            for kilobytes in limits:
                with self.subTest(args=args, kilobytes=kilobytes):
                    board, before, result = self.run_limited(fault_test.DOORS, kilobytes,
                                                             args=args)
                    if self.loader_failed(result):
                        continue
                    self.assertIn(result.returncode, (0, 1), result.stderr[-200:])
                    self.assertEqual(result.output, b"")
                    self.assertEqual(testlib.temporary_files(board.dir), [])
                    if result.returncode == 0:
                        outcomes.add("finished")
                        continue
                    outcomes.add("out of memory")
                    self.assertEqual(result.stderr, b"quenlark: Out of memory\n")
                    # Both bulletins are made before either is put in place:
                    # the MONO one is as it was, or whole where memory ran
                    # out only as the ANSI one was being put in place.
                    changed = {}
                    if snapshot(board.dir).get("mono.bbs") != before.get("mono.bbs"):
                        changed = {b"mono.bbs": board.mono()}
                    self.assertUnchangedBut(board, before, changed)
            # The sweep reaches both ends.
            self.assertEqual(outcomes, {"finished", "out of memory"}, args)
        # A quiet check writes its findings and failures alone on standard
        # output: at most the failure, never the console form.
        outcomes = set()
        for kilobytes in limits:
            with self.subTest(args="--check --quiet", kilobytes=kilobytes):
                result = self.run_limited(fault_test.DOORS, kilobytes,
                                          args=["--check", "--quiet"])[2]
                if self.loader_failed(result):
                    continue
                self.assertIn(result.returncode, (0, 1), result.stderr[-200:])
                if result.returncode == 0:
                    outcomes.add("finished")
                    self.assertEqual((result.output, result.stderr), (b"", b""))
                    continue
                outcomes.add("out of memory")
                self.assertIn(result.output, (b"", b"failure: Out of memory\n"))
                self.assertEqual(result.stderr, b"quenlark: Out of memory\n")
        self.assertEqual(outcomes, {"finished", "out of memory"})


# ---- The slips the suite used to miss, each as a case that fails on it ----

@testlib.not_on_windows("owners, modes, ACLs, strace and resource limits are POSIX's")
class IdentityGaps(IdentityCase):
    def test_group_and_set_id_bits_kept(self):
        # The group when the owner is the run's own (root:nogroup must not
        # become root:root); set-id bits (2644 must not become 644).
        for unprivileged in self.users():
            for mode in (0o2644, 0o4644, 0o644):
                with self.subTest(as_user(unprivileged), mode=oct(mode)):
                    board = Board(self)
                    if unprivileged:
                        board.give_to_nobody()
                    elif os.geteuid() == 0:
                        os.chown(board.path("mono.bbs"), 0, NOBODY)
                    os.chmod(board.path("mono.bbs"), mode)
                    before = identities(board.dir)
                    result = fault_test.run_with(board, unprivileged)
                    self.assertFinished(board, result)
                    now = self.assertKeptBut(board, before, {"mono.bbs": board.mono(),
                                                             "ansi.bbs": board.ansi()})
                    self.assertNotEqual(now["mono.bbs"][2], before["mono.bbs"][2])

    def test_the_folders_default_acl_does_not_stay_on_a_replaced_bulletin(self):
        # The new file takes the folder's default ACL when made; the old
        # bulletin's own ACL (or none) is what it must end with.
        fault_test.needs(self, "setfacl", "getfacl")
        for unprivileged in self.users():
            for own_acl in (None, "u:daemon:r"):
                with self.subTest(as_user(unprivileged), own_acl=own_acl):
                    board = Board(self, mono_path=b"out/mono.bbs")
                    os.mkdir(board.path("out"))
                    board.write("out/mono.bbs", OLD_MONO)
                    if own_acl:
                        subprocess.run(["setfacl", "-m", own_acl, board.path("out/mono.bbs")],
                                       check=True)
                    subprocess.run(["setfacl", "-d", "-m", "u:nobody:rw", board.path("out")],
                                   check=True)
                    if unprivileged:
                        board.give_to_nobody()
                    acl = fault_test.acl_text(board.path("out/mono.bbs"))
                    before = identities(board.dir)
                    result = fault_test.run_with(board, unprivileged)
                    self.assertFinished(board, result)
                    now = self.assertKeptBut(board, before, {"out/mono.bbs": board.mono(),
                                                             "ansi.bbs": board.ansi()})
                    self.assertNotEqual(now["out/mono.bbs"][2], before["out/mono.bbs"][2])
                    self.assertEqual(fault_test.acl_text(board.path("out/mono.bbs")), acl)

    def test_a_new_bulletin_whose_sync_fails_is_not_made(self):
        fault_test.needs(self, "strace")
        for unprivileged in self.users():
            with self.subTest(as_user(unprivileged)):
                board = Board(self)
                board.remove("mono.bbs")
                if unprivileged:
                    board.give_to_nobody()
                before = snapshot(board.dir)
                result = traced(board, unprivileged, "fsync:error=EIO:when=1")
                self.assertStopped(board, before, result,
                                   b"Device I/O error (writing mono.bbs)", CREATING_MONO)
                self.assertFalse(os.path.exists(board.path("mono.bbs")))

    def test_a_size_limit_of_exactly_the_bulletin_is_room_enough(self):
        for unprivileged in self.users():
            for linked in (False, True):
                with self.subTest(as_user(unprivileged), in_place=linked):
                    board = Board(self)
                    if linked:
                        os.link(board.path("mono.bbs"), board.path("mono.link"))
                    if unprivileged:
                        board.give_to_nobody()
                    limit = max(len(board.mono()), len(board.ansi()))
                    result = fault_test.run_with(board, unprivileged, file_size=limit)
                    self.assertFinished(board, result)
                    self.assertEqual(board.read("mono.bbs"), board.mono())
                    self.assertEqual(board.read("ansi.bbs"), board.ansi())


@testlib.not_on_windows("root and other users are POSIX's")
class RootRuleGaps(IdentityCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("the rule is for runs as root (running as uid %d)" % os.geteuid())
        if self.reason:
            self.skipTest(self.reason)

    def test_each_way_another_user_could_steer_is_refused(self):
        def sticky_but_theirs(board):
            # Sticky, but nobody's own: they may move root's files away.
            os.mkdir(board.path("out"))
            os.chown(board.path("out"), NOBODY, NOBODY)
            os.chmod(board.path("out"), 0o1755)

        def acl_entry_on_the_folder(board):
            os.mkdir(board.path("out"))
            subprocess.run(["setfacl", "-m", "u:nobody:rwx", board.path("out")], check=True)

        def other_past_the_mask(board):
            # o::rw is not filtered by the mask m::r.
            os.mkdir(board.path("out"))
            subprocess.run(["setfacl", "-m", "u:daemon:r,m::r,o::rwx", board.path("out")],
                           check=True)

        fault_test.needs(self, "setfacl")
        cases = [("a sticky folder nobody owns", sticky_but_theirs,
                  refusal(NOBODY_NAME, b"may change the folder out", NOBODY_NAME)),
                 ("u:nobody:rwx on the folder", acl_entry_on_the_folder,
                  refusal(NOBODY_NAME, b"may change the folder out", NOBODY_NAME)),
                 ("o::rwx past m::r", other_past_the_mask,
                  refusal(b"every user", b"may change the folder out"))]
        for name, plant, message in cases:
            with self.subTest(name):
                board = Board(self, mono_path=b"out/mono.bbs")
                plant(board)
                before, kept = snapshot(board.dir), identities(board.dir)
                result = testlib.run(board)
                self.assertStopped(board, before, result, for_board(message, board), None)
                self.assertKeptBut(board, kept, {})

    def test_an_open_sticky_grandparent_does_not_count_for_the_folder_below(self):
        # pub (root, 1777) / out (root, 0755) / the board user's bulletin:
        # the bulletin's own folder is closed to others, so it is written.
        board = Board(self, mono_path=b"pub/out/mono.bbs")
        os.mkdir(board.path("pub"))
        os.chmod(board.path("pub"), 0o1777)
        os.mkdir(board.path("pub/out"))
        board.write("pub/out/mono.bbs", OLD_MONO)
        os.chown(board.path("pub/out/mono.bbs"), NOBODY, NOBODY)
        result = testlib.run(board)
        self.assertFinished(board, result)
        self.assertEqual(board.read("pub/out/mono.bbs"), board.mono())

    def test_a_board_folder_with_a_blank_is_quoted_in_the_command(self):
        board = Board(self)
        spaced = board.dir + " two"
        os.rename(board.dir, spaced)
        board.dir = spaced
        os.chown(board.dir, NOBODY, NOBODY)
        before = snapshot(board.dir)
        result = testlib.run(board)
        quoted = b"'" + os.fsencode(os.path.realpath(board.dir)) + b"'"
        message = refusal(NOBODY_NAME, b"may change the board folder",
                          NOBODY_NAME).replace(fault_test.BOARD_FOLDER, quoted)
        self.assertStopped(board, before, result, message, None)


if __name__ == "__main__":
    sys.exit(testlib.main("hardening"))
