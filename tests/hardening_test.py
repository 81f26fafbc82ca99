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

import os
import socket
import stat
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
import fault_test  # noqa: E402
from fault_test import (ANALYZING, END, NOBODY, NOBODY_NAME, OLD_MONO, Board,  # noqa: E402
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
                if unprivileged not in users:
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
        # Row 3: root used to hang reading a FIFO or a device before the root
        # rule was checked. A board its user owns is refused for root first.
        for unprivileged in self.users():
            for name in ("quenlark.cfg", "doors.cfg"):
                for kind in ("device", "fifo"):
                    with self.subTest(as_user(unprivileged), file=name, kind=kind):
                        if kind == "fifo" and unprivileged:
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
    """Row 2: the caller log's folder is the board user's, as the BBS writes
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
    """Row 1: a second hard link named like the bulletin, in a folder others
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


def cpu_ticks(pid):
    """User and system clock ticks of a process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


@testlib.not_on_windows("POSIX descriptors")
class ClosedStandardStreams(IdentityCase):
    """Row 7: with descriptors 0 to 2 closed, the run's own files used to
    take them (the break key's pipe on 0 and 1)."""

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
        testlib.wait_for(lambda: any(os.readlink("/proc/%d/fd/%s" % (proc.pid, fd)).endswith(
            "calls.fifo") for fd in os.listdir("/proc/%d/fd" % proc.pid)),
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


if __name__ == "__main__":
    sys.exit(testlib.main("hardening"))
