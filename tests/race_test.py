"""A root run that another user races: names put where the run found none,
in a folder that user may add names to (a root-owned sticky folder),
between the moment the run judged the path and the moment it opened it.

Held: each run is stopped just before its Nth open, for every N its opens
reach (tests/open_hold.c, loaded with LD_PRELOAD), while the other user
plants a file or a link; the run must refuse, or read and write nothing of
theirs. Raced: the other user flips the names in a loop while root runs
the board again and again, a fixed number of times within a time bound; no
run may be won. Either way "won" is decided by what the run read or wrote,
so a run that happens not to meet the attacker passes as well, and a run
that meets them can only pass if the hole is closed.
"""

import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import testlib  # noqa: E402
from testlib import GUARD_SECONDS, NOBODY, config, lines  # noqa: E402

DOORS = [b"CHESS", b"TW2002"]
LOG = (b"Executed door: CHESS.BAT\r\n"
       b"bob logged off at 12-01-94  14:23\r\n"
       b"ann logged off at 12-09-94  10:00\r\n")
# What only the other user's files, or root's secret, could bring into a
# bulletin.
THEIR_MARK = b"07-07-77"
THEIR_LOG = b"Executed door: CHESS.BAT\r\neve logged off at " + THEIR_MARK + b"  07:07\r\n"
THEIR_DOORS = lines(b"Attacked" + THEIR_MARK)
SECRET = b"Executed door: CHESS.BAT\r\nroot logged off at " + THEIR_MARK + b"  00:00\r\n"
SYSTEM_FILE = b"a system file only root may write\n"
THEIR_BULLETIN = b"the other user's own file\n"

STRESS_RUNS = 300  # root runs in the raced test, at most
STRESS_SECONDS = 40  # and for no longer than this


def as_other_user(action):
    """Runs `action` in a child process as the user nobody; returns what it
    returned (a small int), -1 when it raised."""
    pid = os.fork()
    if pid == 0:
        code = 255
        try:
            os.setgroups([])
            os.setresgid(NOBODY, NOBODY, NOBODY)
            os.setresuid(NOBODY, NOBODY, NOBODY)
            code = action()
        finally:
            os._exit(code)
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    return -1 if code == 255 else code


def try_plant(make):
    """`make` as nobody; 1 when it made its name, 0 when the name was taken."""
    def action():
        try:
            make()
            return 1
        except (FileExistsError, PermissionError):
            return 0
    return as_other_user(action)


def their_file(board, path, data):
    """A file of theirs appearing at `path` whole: written in their own
    folder first, then linked in (which fails where the name is taken) and
    its first name removed. Made in place, it would lie empty for a moment,
    which a look at the name after a run could take for a file the run
    emptied."""
    def make():
        staged = os.path.join(board.theirs, "staged")
        fd = os.open(staged, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            os.write(fd, data)
        finally:
            os.close(fd)
        try:
            os.link(staged, path)
        finally:
            os.unlink(staged)
    return make


def their_link(target, path):
    return lambda: os.symlink(target, path)


def their_folder(path, name=None, data=None):
    def make():
        os.mkdir(path, 0o755)
        if name:
            testlib.write(os.path.join(path, name), data)
    return make


def remove_planted(path):
    """What the other user planted at `path` taken away again, by them."""
    if os.path.isdir(path) and not os.path.islink(path):
        for name in os.listdir(path):
            os.unlink(os.path.join(path, name))
        os.rmdir(path)
    else:
        os.unlink(path)


class RaceBoard:
    """A board run as root, with a root-only secret and a system file beside
    it, and one name missing in a sticky folder of root's."""

    def __init__(self, test, missing):
        self.top = tempfile.mkdtemp(prefix="quenlark-race-")
        test.addCleanup(shutil.rmtree, self.top, True)
        os.chmod(self.top, 0o755)
        self.dir = os.path.join(self.top, "board")
        self.secret = os.path.join(self.top, "secret")
        self.system_file = os.path.join(self.top, "system")
        self.other_settings = os.path.join(self.top, "other.cfg")
        self.stream_path = os.path.join(self.top, "stream")
        os.mkdir(self.dir)
        # The other user's own folder, on the same file system.
        self.theirs = os.path.join(self.top, "theirs")
        os.mkdir(self.theirs, 0o700)
        os.chown(self.theirs, NOBODY, NOBODY)
        testlib.write(self.secret, SECRET)
        os.chmod(self.secret, 0o600)
        testlib.write(self.system_file, SYSTEM_FILE)
        # Root's settings of another board, which name the system file.
        testlib.write(self.other_settings, config(log=os.fsencode(self.secret),
                                                  mono=os.fsencode(self.system_file),
                                                  ansi=b"ansi.bbs"))
        # Root's folder elsewhere, with a root-only log and a system file
        # where a bulletin's name would lead.
        self.vault = os.path.join(self.top, "vault")
        os.mkdir(self.vault, 0o700)
        testlib.write(os.path.join(self.vault, "CALLER.LOG"), SECRET)
        for name in ("MONO.BBS", "ANSI.BBS"):
            testlib.write(os.path.join(self.vault, name), SYSTEM_FILE)
        self.missing = missing
        board_sticky = missing in ("quenlark.cfg", "doors.cfg", "logs", "out")
        os.chmod(self.dir, 0o1777 if board_sticky else 0o755)
        for folder in ("logs", "out"):
            os.mkdir(self.path(folder))
            os.chmod(self.path(folder), 0o1777)
        testlib.write(self.path("quenlark.cfg"),
                      config(log=b"logs/CALLER.LOG", mono=b"out/MONO.BBS",
                             ansi=b"out/ANSI.BBS"))
        testlib.write(self.path("doors.cfg"), lines(*DOORS))
        testlib.write(self.path("logs/CALLER.LOG"), LOG)
        if os.path.isdir(self.path(missing)):
            shutil.rmtree(self.path(missing))
        elif os.path.exists(self.path(missing)):
            os.unlink(self.path(missing))

    def path(self, name):
        return os.path.join(self.dir, name)

    def bulletins(self):
        found = b""
        for name in ("out/MONO.BBS", "out/ANSI.BBS", "ansi.bbs"):
            try:
                found += testlib.read(self.path(name))
            except OSError:
                pass
        return found


# The ways the other user fills the missing name: a file of theirs that
# would steer the run, or a link of theirs to a file of root's.
def plants(board):
    name = board.path(board.missing)
    if board.missing == "quenlark.cfg":
        steer = config(log=os.fsencode(board.secret), mono=os.fsencode(board.system_file),
                       ansi=b"ansi.bbs")
        return [("their quenlark.cfg", their_file(board, name, steer)),
                ("their link to root's other settings", their_link(board.other_settings, name))]
    if board.missing == "doors.cfg":
        return [("their doors.cfg", their_file(board, name, THEIR_DOORS)),
                ("their link to a root-only file", their_link(board.secret, name))]
    if board.missing == "logs":
        return [("their folder with their log", their_folder(name, "CALLER.LOG", THEIR_LOG)),
                ("their link to a root-only folder", their_link(board.vault, name))]
    if board.missing == "out":
        return [("their folder", their_folder(name)),
                ("their link to a root-only folder", their_link(board.vault, name))]
    if board.missing == "logs/CALLER.LOG":
        return [("their caller log", their_file(board, name, THEIR_LOG)),
                ("their link to a root-only file", their_link(board.secret, name))]
    return [("their link to a system file", their_link(board.system_file, name)),
            ("their own file", their_file(board, name, THEIR_BULLETIN))]


def won(board, result):
    """What the other user gained from a run, or None: settings or a log
    of theirs (or root's secret) read, a file of theirs or the system file
    written."""
    if testlib.read(board.system_file) != SYSTEM_FILE:
        return "the system file was written"
    for name in ("MONO.BBS", "ANSI.BBS"):
        if testlib.read(os.path.join(board.vault, name)) != SYSTEM_FILE:
            return "a system file was written"
    if THEIR_MARK in board.bulletins() or b"Attacked" in board.bulletins():
        return "their bytes or the secret reached a bulletin"
    if board.missing not in ("out/MONO.BBS", "out/ANSI.BBS") and result.returncode == 0:
        return "the run finished on a path it did not find"
    if board.missing.startswith("out/"):
        # (In the raced test the other user may take the name away meanwhile.)
        try:
            fd = os.open(board.path(board.missing), os.O_RDONLY | os.O_NOFOLLOW)
        except OSError:
            return None
        with os.fdopen(fd, "rb") as planted:
            theirs = os.fstat(fd).st_uid == NOBODY
            if theirs and planted.read() != THEIR_BULLETIN:
                return "their file was written"
    return None


def environment(hold=None, preload=None):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                 "detect_leaks=0",
                                                 "verify_asan_link_order=0"]))
    if preload:
        env["LD_PRELOAD"] = preload
        env["QUENLARK_HOLD_OPEN"] = str(hold)
    return env


# The run with its /proc/self/fd hidden (a mount namespace of its own): no
# unnamed new file can be linked in, and no located file reopened through
# /proc, so the named temporary file and the open by name again are used.
WITHOUT_PROC_FD = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount -t tmpfs -o size=4k none /proc/$$/fd && '
                   'exec env LD_PRELOAD="$QUENLARK_PRELOAD" "$0" --quiet']


def start(board, env, without_proc_fd=False):
    stream = open(board.stream_path, "wb")
    if without_proc_fd:
        env = dict(env)
        env["QUENLARK_PRELOAD"] = env.pop("LD_PRELOAD", "")
        command = WITHOUT_PROC_FD + [testlib.PROGRAM]
    else:
        command = [testlib.PROGRAM, "--quiet"]
    process = subprocess.Popen(command, cwd=board.dir,
                               stdin=subprocess.DEVNULL, stdout=stream,
                               stderr=subprocess.STDOUT, env=env)
    process.stream = stream
    return process


def finish(board, process):
    try:
        process.wait(timeout=GUARD_SECONDS)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stream.close()
    return testlib.Run(process.returncode, testlib.read(board.stream_path))


def root_and_nobody(test):
    if testlib.WINDOWS:
        test.skipTest("root and other users are POSIX's")
    if os.geteuid() != 0:
        test.skipTest("the race is for runs as root (running as uid %d)" % os.geteuid())


TARGETS = ["quenlark.cfg", "doors.cfg", "logs/CALLER.LOG", "logs", "out/MONO.BBS",
           "out/ANSI.BBS", "out"]


class HeldOpens(unittest.TestCase):
    """Every open of a root run held in turn while the other user plants."""

    @classmethod
    def setUpClass(cls):
        cls.shim = None
        cls.reason = None
        with open(testlib.PROGRAM, "rb") as program:
            if program.read(4) != b"\x7fELF":
                # A wrapper that runs it in an emulator: the library would
                # hold the emulator's own opens, not the program's.
                cls.reason = "the program runs through a wrapper, which the hold cannot see into"
                return
        compiler = shutil.which("cc") or shutil.which("gcc")
        if compiler is None:
            cls.reason = "no C compiler for the hold library"
            return
        cls.shim_dir = tempfile.mkdtemp(prefix="quenlark-hold-")
        cls.shim = os.path.join(cls.shim_dir, "open_hold.so")
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "open_hold.c")
        built = subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", cls.shim, source,
                                "-ldl"], capture_output=True)
        if built.returncode != 0:
            cls.reason = "the hold library does not build: " + built.stderr.decode()[-200:]

    @classmethod
    def tearDownClass(cls):
        if cls.shim:
            shutil.rmtree(cls.shim_dir, True)

    def setUp(self):
        root_and_nobody(self)
        if self.reason:
            self.skipTest(self.reason)

    def held_run(self, board, nth, plant, without_proc_fd=False, as_root=False):
        """A run held at its `nth` open while `plant` runs (as nobody, or
        `as_root`); returns the run, whether it was held, and whether the
        plant made its name."""
        process = start(board, environment(nth, self.shim), without_proc_fd)

        def stopped_or_done():
            if process.poll() is not None:
                return "done"
            return "held" if testlib.process_state(process.pid) == "T" else None

        state = testlib.wait_for(stopped_or_done, "the run to reach open %d or end" % nth)
        made = 0
        if state == "held":
            made = plant() if as_root else try_plant(plant)
            os.kill(process.pid, signal.SIGCONT)
        return finish(board, process), state == "held", made

    def held_or_ended(self, make_board, nth, make_plant, **held_args):
        """held_run on a fresh board; a run that ends before its `nth` open
        is made once more before the sweep takes that as its end. A run's
        opens come in a fixed order, so a real end ends both; once in about
        fifty sweeps on a loaded machine one run ended short, for a reason
        not yet found, and the second run, said on standard error, keeps
        that from ending a sweep early. Every run is judged either way."""
        for attempt in range(2):
            board = make_board()
            result, held, made = self.held_run(board, nth, make_plant(board), **held_args)
            if held or attempt == 1:
                return board, result, held, made
            print("race_test: the run ended before open %d (exit %d: %r); made once more"
                  % (nth, result.returncode, result.output[-200:]), file=sys.stderr)
        raise AssertionError("unreachable")

    def test_no_name_planted_at_any_open_is_read_or_written_through(self):
        self.sweep(without_proc_fd=False)

    def test_nor_where_the_run_has_no_proc_fd(self):
        for tool in ("unshare", "mount"):
            if shutil.which(tool) is None:
                self.skipTest(tool + " is missing")
        self.sweep(without_proc_fd=True)

    def sweep(self, without_proc_fd):
        held_total = planted_total = wins = 0
        for target in TARGETS:
            for kind in range(2):
                nth = 0
                while True:
                    nth += 1
                    board, result, held, made = self.held_or_ended(
                        lambda: RaceBoard(self, target), nth,
                        lambda board: plants(board)[kind][1], without_proc_fd=without_proc_fd)
                    name = plants(board)[kind][0]
                    if not held:
                        break
                    held_total += 1
                    planted_total += made
                    gained = won(board, result)
                    wins += gained is not None
                    with self.subTest(target=target, plant=name, open=nth):
                        self.assertIsNone(gained, result.output[-300:])
                # A run opens its board more than a handful of times: the
                # hold reached them all, or the library did not work.
                with self.subTest(target=target, plant=plants(board)[kind][0]):
                    self.assertGreater(nth, 5, "the hold library held no open; the run not "
                                       "held ended with %d: %r"
                                       % (result.returncode, result.output[-300:]))
        print("race_test%s: %d held opens, %d names planted in the hold, wins: %d"
              % (" (no /proc/self/fd)" if without_proc_fd else "", held_total, planted_total,
                 wins), file=sys.stderr)

    def test_a_file_replaced_between_the_walk_and_the_open_is_not_used(self):
        # Root's own rotation, say, of the caller log or of a bulletin that
        # is rewritten in place (it has a second link, in root's folder):
        # either file may be used whole, or the run stops because the name
        # led elsewhere by the time it was opened. Held at the open that
        # follows the walk's look, the run must stop, so some open shows it.
        fresh_log = b"ann logged off at 03-03-93  10:00\r\n"
        fresh_bulletin = b"root's own new file\r\n"

        def log_board():
            return RaceBoard(self, "out/MONO.BBS")

        def linked_bulletin_board():
            board = RaceBoard(self, "out/MONO.BBS")
            os.chmod(board.path("out"), 0o755)
            testlib.write(board.path("out/MONO.BBS"), b"old\r\n")
            os.link(board.path("out/MONO.BBS"), board.path("out/MONO.second"))
            return board

        def rotated(board, name, data):
            fresh = board.path(os.path.join(os.path.dirname(name), "fresh"))
            testlib.write(fresh, data)
            os.rename(fresh, board.path(name))
            return 1

        # (case, board, name replaced, its bytes, the reading or writing)
        cases = [("the caller log", log_board, "logs/CALLER.LOG", fresh_log, b"reading"),
                 ("a bulletin rewritten in place", linked_bulletin_board, "out/MONO.BBS",
                  fresh_bulletin, b"writing")]
        for case, make_board, name, data, doing in cases:
            stopped = 0
            nth = 0
            outcomes = []
            while True:
                nth += 1
                board, result, held, _ = self.held_or_ended(
                    make_board, nth, lambda board: lambda: rotated(board, name, data),
                    as_root=True)
                outcomes.append((nth, held, result.returncode))
                if not held:
                    # The sweep ends with a run that made all its opens
                    # untouched, and finished.
                    with self.subTest(case, unheld=nth):
                        self.assertEqual(result.returncode, 0, result.output[-300:])
                    break
                with self.subTest(case, open=nth):
                    if result.returncode == 0:
                        shown = board.bulletins()
                        self.assertTrue((b"12-01-94" in shown) != (b"03-03-93" in shown),
                                        shown)
                        continue
                    self.assertRegex(result.output,
                                     rb"Path/File access error \(" + doing + rb" " +
                                     os.fsencode(name) + rb"\b.*\): another file took its "
                                     rb"name while it was opened; run again")
                    if name.startswith("out/"):
                        self.assertEqual(testlib.read(board.path(name)), data)
                        self.assertEqual(testlib.read(board.path("out/MONO.second")),
                                         b"old\r\n")
                    stopped += 1
            with self.subTest(case):
                self.assertGreater(stopped, 0, "(open, held, exit status): %r" % outcomes)


class RacedRuns(unittest.TestCase):
    """The other user flips the names while root runs the boards."""

    def setUp(self):
        root_and_nobody(self)

    def test_flipping_names_never_wins(self):
        boards = [RaceBoard(self, target) for target in TARGETS]
        attacks = [(board, plants(board)) for board in boards]
        count = os.path.join(tempfile.mkdtemp(prefix="quenlark-flips-"), "count")
        os.chmod(os.path.dirname(count), 0o777)
        self.addCleanup(shutil.rmtree, os.path.dirname(count), True)
        stop_read, stop_write = os.pipe()
        ready_read, ready_write = os.pipe()
        attacker = os.fork()
        if attacker == 0:
            os.close(stop_write)
            os.close(ready_read)
            flips = 0
            try:
                os.setgroups([])
                os.setresgid(NOBODY, NOBODY, NOBODY)
                os.setresuid(NOBODY, NOBODY, NOBODY)
                os.set_blocking(stop_read, False)
                rounds = 0
                # A whole round of flips before the first look at the stop.
                while True:
                    for board, ways in attacks:
                        for _, make in ways:
                            path = board.path(board.missing)
                            try:
                                make()
                                flips += 1
                                remove_planted(path)
                            except OSError:
                                pass
                    rounds += 1
                    if rounds == 1:
                        # Every name was still missing then: what this
                        # round made shows the attacker can make them all.
                        os.write(ready_write, b"%d\n" % flips)
                        os.close(ready_write)
                    try:
                        if os.read(stop_read, 1) == b"":
                            break
                    except BlockingIOError:
                        pass
                testlib.write(count, b"%d" % flips)
            finally:
                os._exit(0)
        os.close(stop_read)
        os.close(ready_write)
        runs = 0
        wins = []
        first_round = b""
        try:
            # The root runs start once the attacker has made a whole round.
            while not first_round.endswith(b"\n"):
                more = os.read(ready_read, 32)
                if not more:
                    break
                first_round += more
            os.close(ready_read)
            # A fixed number of runs, cut short on a machine too slow for
            # them all: what passes or fails is only whether a run was won.
            deadline = time.monotonic() + STRESS_SECONDS
            while first_round and runs < STRESS_RUNS and time.monotonic() < deadline:
                board = boards[runs % len(boards)]
                if board.missing.startswith("out/"):
                    # The last run's bulletin goes, so the name is missing again.
                    for name in ("out/MONO.BBS", "out/ANSI.BBS"):
                        try:
                            if os.lstat(board.path(name)).st_uid == 0:
                                os.unlink(board.path(name))
                        except FileNotFoundError:
                            pass
                result = finish(board, start(board, environment()))
                runs += 1
                gained = won(board, result)
                if gained:
                    wins.append((board.missing, gained, result.output[-200:]))
        finally:
            os.close(stop_write)
            os.waitpid(attacker, 0)
        flips = int(testlib.read(count)) if os.path.exists(count) else 0
        print("race_test: %d raced root runs, %d attacker flips, wins: %d"
              % (runs, flips, len(wins)), file=sys.stderr)
        self.assertEqual(wins, [])
        # Before any run, every missing name was the attacker's to make.
        self.assertEqual(first_round, b"%d\n" % sum(len(ways) for _, ways in attacks),
                         "the attacker could not make the names")


OPENED_PATH = re.compile(rb'\bopen(?:at)?\((?:[^,"]*, )?"((?:[^"\\]|\\.)*)"')


def opens_of(trace, node, top):
    """The lines of an strace log that open `node`: by its name relative to
    a folder, or by an absolute path inside the board's `top` folder. An
    emulator the program runs in (qemu-user) opens files of its own, such
    as /sys/devices/system/node, which share a last name with the node but
    are none of the board's."""
    name = os.path.basename(node).encode()
    inside = [os.fsencode(top) + b"/", os.fsencode(os.path.realpath(top)) + b"/"]
    found = []
    for line in trace.splitlines():
        opened = OPENED_PATH.search(line)
        if opened is None:
            continue
        path = opened.group(1)
        if os.path.basename(path) != name:
            continue
        if path.startswith(b"/") and not any(path.startswith(folder) for folder in inside):
            continue
        found.append(line)
    return found


class NeverOpened(unittest.TestCase):
    """A device or a FIFO an input's path leads to is known from the walk
    and refused before anything opens it in a way that could act on it (a
    tape that rewinds, a modem line that dials): only located (O_PATH)."""

    def setUp(self):
        root_and_nobody(self)
        if shutil.which("strace") is None:
            self.skipTest("strace is missing")

    def test_devices_and_fifos_are_located_but_never_opened(self):
        def device(path):
            os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(1, 5))

        def fifo(path):
            os.mkfifo(path, 0o600)

        traced = 0
        for input_name in ("quenlark.cfg", "logs/CALLER.LOG"):
            for kind, make, refused in (("a device", device, b"a device, not a file"),
                                        ("a FIFO", fifo,
                                         b"a FIFO, which a run as root does not read")):
                for through_link in (False, True):
                    with self.subTest(input=input_name, kind=kind, link=through_link):
                        board = RaceBoard(self, input_name)
                        os.chmod(os.path.dirname(board.path(input_name)), 0o755)
                        node = os.path.join(board.top, "node") if through_link else \
                            board.path(input_name)
                        make(node)
                        if through_link:
                            os.symlink(node, board.path(input_name))
                        trace = os.path.join(board.top, "trace")
                        result = subprocess.run(
                            ["strace", "-f", "-qq", "-o", trace, "-e", "trace=open,openat",
                             testlib.PROGRAM, "--quiet"], cwd=board.dir,
                            stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=GUARD_SECONDS, env=environment())
                        self.assertNotEqual(result.returncode, 0)
                        self.assertIn(refused, result.stdout + result.stderr)
                        calls = opens_of(testlib.read(trace), node, board.top)
                        acting = [line for line in calls if b"O_PATH" not in line]
                        self.assertEqual(acting, [])
                        traced += bool(testlib.read(trace))
        self.assertEqual(traced, 8, "strace saw no opens")


class SecondHardLinks(unittest.TestCase):
    """Where users may hard-link files they do not own (the system setting
    fs.protected_hardlinks at 0), a second name for a setting file or the
    caller log in a folder others may add names to may be theirs, to a file
    of root's they could not otherwise make the run read. The setting is
    shown to the run through a mount namespace of its own, so the machine's
    stays as it is; the second link is made by root, standing for one the
    other user made."""

    def setUp(self):
        root_and_nobody(self)
        for tool in ("unshare", "mount"):
            if shutil.which(tool) is None:
                self.skipTest(tool + " is missing")

    def run_seeing(self, board, protected, args=("--quiet",)):
        setting = os.path.join(board.top, "protected_hardlinks")
        testlib.write(setting, b"1\n" if protected else b"0\n")
        return subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             'mount --bind "$1" /proc/sys/fs/protected_hardlinks && shift && exec "$@"',
             "sh", setting, testlib.PROGRAM] + list(args),
            cwd=board.dir, stdin=subprocess.DEVNULL, capture_output=True,
            timeout=GUARD_SECONDS, env=environment())

    def test_second_links_in_open_folders_are_refused_where_users_may_make_them(self):
        def refusal(board, folder, name):
            return (b"Refused to run as root: every user may add names to " + folder +
                    b", where " + name + b" has 2 hard links (keep one); run Quenlark from "
                    b"the board user's own crontab, or as that user: /usr/sbin/runuser -u "
                    b"USER -- quenlark " + os.fsencode(os.path.realpath(board.dir)))

        # (input, its folder as the message names it, folder open to others)
        cases = [("quenlark.cfg", b"the board folder", True),
                 ("doors.cfg", b"the board folder", True),
                 ("logs/CALLER.LOG", b"the folder logs", True),
                 ("logs/CALLER.LOG", None, False)]
        for name, folder, sticky in cases:
            for protected in (False, True):
                with self.subTest(input=name, sticky=sticky, protected=protected):
                    board = RaceBoard(self, "out/MONO.BBS")
                    os.chmod(board.dir, 0o1777 if name != "logs/CALLER.LOG" else 0o755)
                    os.chmod(board.path("logs"), 0o1777 if sticky else 0o755)
                    os.link(board.path(name), os.path.join(os.path.dirname(board.path(name)),
                                                           "second"))
                    result = self.run_seeing(board, protected)
                    if sticky and not protected:
                        self.assertEqual(result.returncode, 1, result.stdout)
                        self.assertIn(refusal(board, folder, os.fsencode(name)),
                                      result.stdout + result.stderr)
                        self.assertFalse(os.path.exists(board.path("out/MONO.BBS")))
                        # --check foretells it.
                        check = self.run_seeing(board, protected, ("--check",))
                        self.assertEqual(check.returncode, 1, check.stdout)
                        self.assertIn(b"failure: " + refusal(board, folder, os.fsencode(name)),
                                      check.stdout)
                    else:
                        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                        self.assertTrue(os.path.exists(board.path("out/MONO.BBS")))


if __name__ == "__main__":
    sys.exit(testlib.main("race_test"))
