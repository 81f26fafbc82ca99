"""What every end-to-end test script shares: the status texts of a run, a
board folder builder, a snapshot of a file tree, the process runner, a tmux
driver with its colour parser, and the common main.

Each script takes the program under test as its first argument; that may
also be a wrapper script that runs the program in an emulator.
"""

import collections
import fcntl
import hashlib
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import termios
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BOARDS_DIR = os.path.join(HERE, "boards")
sys.path.insert(0, os.path.join(HERE, "golden"))
import make_golden  # noqa: E402,F401  (the golden model, for the scripts)

PROGRAM = None  # the program under test, set by main()
WINDOWS = False  # set by main(): the program is the Windows build, run under Wine
GUARD_SECONDS = 120  # a hung run fails its case instead of hanging the suite
NOBODY = 65534
TEMPORARY_PREFIX = ".quenlark-"
CRLF = b"\r\n"

# ---- The status texts, as a redirected stream shows them ----

IDENTIFICATION = [
    b"Quenlark 1.0 - Door Usage Bulletin Maker",
    b"Door usage screens for BBS callers",
    b"Reads the caller log; writes MONO and ANSI screens",
]
ANALYZING = b"Analyzing CALLER.LOG File."
START_LABEL = b"Log Start Date Is: "
READING_LABEL = b"Reading Data From:  "
CREATING_MONO = b"Creating MONO Screen."
CREATING_ANSI = b"Creating ANSI Screen."
FINISHED = b"         Finished!          "
KEY_PROMPT = b"Hit any key to return to system"
OVERWRITE = b"Bulletin would overwrite an input file"


def lines(*texts):
    """Each text with its CR LF."""
    return b"".join(text + CRLF for text in texts)


def report(message):
    """The fatal report on a redirected stream: no key prompt, no wait."""
    return CRLF + message + CRLF


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---- A board folder ----

def config(title=b"Test BBS", log=b"CALLER.LOG", mono=b"MONO.BBS", ansi=b"ANSI.BBS"):
    """quenlark.cfg: the title, the reserved line, the caller log, both bulletins."""
    return lines(title, b"reserved", log, mono, ansi)


class Board:
    """A board folder of its own (0755, removed after the test) with a place
    for the redirected stream beside it, outside the folder."""

    def __init__(self, test, files=None, prefix="quenlark-"):
        top = tempfile.mkdtemp(prefix=prefix)
        test.addCleanup(shutil.rmtree, top, True)
        os.chmod(top, 0o755)
        self.dir = os.path.join(top, "board")
        os.mkdir(self.dir, 0o755)
        self.stream_path = os.path.join(top, "stream")
        for name, data in (files or {}).items():
            self.write(name, data)

    def path(self, name):
        """The path of `name` in the folder, as str or bytes like `name`."""
        if isinstance(name, bytes):
            return os.path.join(os.fsencode(self.dir), name)
        return os.path.join(self.dir, name)

    def write(self, name, data):
        write(self.path(name), data)

    def read(self, name):
        return read(self.path(name))

    def remove(self, name):
        os.unlink(self.path(name))

    def configure(self, **fields):
        """Writes quenlark.cfg; see config() for the fields."""
        self.write("quenlark.cfg", config(**fields))

    def set_doors(self, doors):
        self.write("doors.cfg", lines(*doors))

    def copy_inputs(self, name):
        """The setting files and caller log of the stored board `name`."""
        for file_name in ("quenlark.cfg", "doors.cfg", "CALLER.LOG"):
            self.write(file_name, read(os.path.join(BOARDS_DIR, name, file_name)))

    def give_to_nobody(self):
        """The whole folder to `nobody`, as a BBS that runs as that user has
        it (nothing when this is not root): for runs as that user."""
        if os.geteuid() != 0:
            return
        for directory, subdirectories, files in os.walk(self.dir):
            for name in [directory] + [os.path.join(directory, n)
                                       for n in subdirectories + files]:
                os.chown(name, NOBODY, NOBODY, follow_symlinks=False)

    def set_bulletin_paths(self, mono, ansi):
        cfg = self.read("quenlark.cfg").split(CRLF)
        cfg[3], cfg[4] = mono, ansi
        self.write("quenlark.cfg", CRLF.join(cfg))


def stored_board(test, name, mono=None, ansi=None, prefix="quenlark-"):
    """A board with the inputs of tests/boards/`name`, bulletin paths optionally set."""
    board = Board(test, prefix=prefix)
    board.copy_inputs(name)
    if mono is not None or ansi is not None:
        board.set_bulletin_paths(mono, ansi)
    return board


def expected_bulletin(name, bulletin):
    """An expected bulletin of a stored board, from the golden model."""
    return read(os.path.join(BOARDS_DIR, name, "expected", bulletin))


# ---- A snapshot of a file tree ----

Entry = collections.namedtuple("Entry", "kind content mode uid gid links")
WHOLE_CONTENT_LIMIT = 1 << 20  # larger files are held by their SHA-256


def _content(path, info):
    try:
        with open(path, "rb") as f:
            if info.st_size <= WHOLE_CONTENT_LIMIT:
                return f.read()
            digest = hashlib.sha256()
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
            return "sha256 " + digest.hexdigest()
    except PermissionError:
        # Unreadable to this test too (not run as root): size and time only.
        return "unreadable %d %d" % (info.st_size, info.st_mtime_ns)


def entry(path):
    """One entry by lstat: its kind, its bytes (a file) or target (a link),
    mode, owner, group and link count."""
    info = os.lstat(path)
    if stat.S_ISREG(info.st_mode):
        kind, content = "file", _content(path, info)
    elif stat.S_ISLNK(info.st_mode):
        kind, content = "link", os.readlink(path)
    elif stat.S_ISDIR(info.st_mode):
        kind, content = "dir", None
    elif stat.S_ISFIFO(info.st_mode):
        kind, content = "fifo", None
    else:
        kind, content = "other %o" % stat.S_IFMT(info.st_mode), None
    return Entry(kind, content, stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid,
                 info.st_nlink)


def snapshot(top):
    """Every entry below `top`, by its path relative to `top`."""
    found = {}
    for root, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(root, name)
            found[os.path.relpath(path, top)] = entry(path)
    return found


def temporary_files(*tops):
    """Any temporary bulletin file left below the folders `tops`."""
    found = []
    for top in tops:
        for root, dirs, files in os.walk(top):
            found += [os.path.join(root, n) for n in dirs + files
                      if n.startswith(TEMPORARY_PREFIX)]
    return found


# ---- Running the program ----

Run = collections.namedtuple("Run", "returncode output stderr", defaults=(b"",))
TO_FILE = "to the board's stream file"  # stdout= for start() and run()


def command(unprivileged=False):
    """The program's command line; unprivileged: as `nobody` when this is root
    (see UnprivilegedProgram)."""
    if unprivileged and os.geteuid() == 0:
        if UnprivilegedProgram.copy is None:
            raise AssertionError("UnprivilegedProgram.prepare() was not called")
        return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                UnprivilegedProgram.copy]
    return [PROGRAM]


def start(board, stdout=subprocess.PIPE, stderr=subprocess.PIPE, unprivileged=False,
          args=(), cwd=None, **popen_args):
    """Starts the program with `args` in the board folder (or in `cwd`),
    standard input from /dev/null unless given; stdout=TO_FILE sends the
    stream to board.stream_path."""
    stream = open(board.stream_path, "wb") if stdout is TO_FILE else None
    popen_args.setdefault("stdin", subprocess.DEVNULL)
    process = subprocess.Popen(command(unprivileged) + list(args),
                               cwd=board.dir if cwd is None else cwd,
                               stdout=stdout if stream is None else stream, stderr=stderr,
                               **popen_args)
    process.stream_file = stream
    return process


def finish(board, process, timeout=GUARD_SECONDS):
    """Waits for a started run; its stream is read back from the file where
    it went there."""
    try:
        output, stderr = process.communicate(timeout=timeout)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    if process.stream_file is not None:
        process.stream_file.close()
        output = read(board.stream_path)
    return Run(process.returncode, output or b"", stderr or b"")


def quiet_run(args):
    """Whether `args` ask for a quiet run (-q, --quiet or a prefix of it)."""
    return any(arg == "-q" or (arg.startswith("--q") and "quiet".startswith(arg[2:]))
               for arg in args)


# Under Wine, now and then on a busy machine, a run comes back in a shape the
# program cannot give: both streams empty (seen in the first cases of a
# suite), a failure (exit 1; for --check, a report with a failure row) with
# nothing on a standard error that is a file of its own, where the Windows
# build always copies the failure, or Wine's own "wine client error:" on
# standard error. A case run on its own never shows any of them. A build
# that traced each console call showed, for such runs, the right handles and
# every write done, then the process cut off before it returned from main:
# Wine lost its process (its server connection reset), not the program its
# streams; prepare_windows() keeps the server up, which makes that rare, and
# .ci/cross does the same. Such a run is made again, at most WINE_RETRIES times, and each
# retry is said on standard error; any other shape, and a third such run, is
# the case's to judge.
WINE_RETRIES = 2


def wine_lost_a_stream(result, args, error_apart):
    """The shape of a run Wine gave back without its streams (see above).
    error_apart: standard error was a file of its own, not the output's."""
    if not WINDOWS:
        return None
    if result.stderr.startswith(b"wine client error:"):
        return "its own client error (%r)" % result.stderr.splitlines()[0]
    if result.output == b"" and not result.stderr and not (quiet_run(args)
                                                           and result.returncode == 0):
        return "nothing of a run (exit %d)" % result.returncode
    # A check exits 1 for a finding too, and copies only a failure.
    checking = any(arg.startswith("--c") and "--check".startswith(arg) for arg in args)
    failed = not checking or b"\r\nfailure: " in result.output
    if error_apart and result.returncode == 1 and failed and not result.stderr:
        return "a failed run without its standard error"
    return None


def retried(once, args, error_apart=False):
    """`once()` made again while Wine gives back a run it lost a stream of."""
    result = once()
    for _ in range(WINE_RETRIES):
        lost = wine_lost_a_stream(result, args, error_apart)
        if lost is None:
            break
        print("testlib: Wine gave back %s; running it once more" % lost, file=sys.stderr)
        result = once()
    return result


def run(board, stdout=subprocess.PIPE, unprivileged=False, timeout=GUARD_SECONDS, args=(),
        cwd=None):
    # A run always writes to one of its streams, but for a quiet run that
    # finishes: that one says nothing at all, its silence the program's answer.
    def once():
        return finish(board, start(board, stdout=stdout, unprivileged=unprivileged,
                                   args=args, cwd=cwd),
                      timeout=timeout)
    if stdout is not subprocess.PIPE:
        return once()
    return retried(once, args)


def run_apart(folder, args=(), unprivileged=False, timeout=GUARD_SECONDS):
    """A run in `folder` with its output on a pipe and its standard error
    apart from it: a pipe of its own, but under Wine a file, since the
    Windows build copies a failure to standard error only where that shows
    apart from the output (a console, a file of its own), never a pipe that
    might take both. Returns a Run."""
    def once():
        with tempfile.TemporaryFile(prefix="quenlark-errors-") as errors:
            result = subprocess.run(command(unprivileged) + list(args), cwd=folder,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=errors if WINDOWS else subprocess.PIPE,
                                    timeout=timeout)
            if WINDOWS:
                errors.seek(0)
                result.stderr = errors.read()
        return Run(result.returncode, result.stdout or b"", result.stderr or b"")
    return retried(once, args, error_apart=True)


class UnprivilegedProgram:
    """A copy of the program that `nobody` may run, made once for a test
    class whose cases run as that user (command(unprivileged=True))."""

    copy = None

    @classmethod
    def prepare(cls, test_class):
        """Makes the copy; returns why the cases cannot run, or None."""
        if os.geteuid() != 0:
            return None  # already a user without rights
        if shutil.which("setpriv") is None:
            return "setpriv is missing, so no unprivileged user can run the cases"
        home = tempfile.mkdtemp(prefix="quenlark-program-")
        os.chmod(home, 0o755)
        test_class.addClassCleanup(shutil.rmtree, home, True)
        copy = os.path.join(home, os.path.basename(PROGRAM))
        shutil.copy(PROGRAM, copy)
        os.chmod(copy, 0o755)
        cls.copy = copy
        probe = subprocess.run(command(unprivileged=True), cwd="/", capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=GUARD_SECONDS)
        if b"File not found" not in probe.stdout:
            return ("the unprivileged user cannot run the program here: "
                    + (probe.stderr or probe.stdout).decode(errors="replace")[-200:])
        return None


def process_state(pid):
    """The state letter of a process (S: asleep), or "gone"."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "gone"


def bytes_in_pipe(fd):
    count = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return int.from_bytes(count, sys.byteorder)


def wait_for(condition, what, steady=1, seconds=GUARD_SECONDS, pause=0.02):
    """Polls for a state the program reaches by itself (not a timing check):
    until `condition` gives a true value `steady` times in a row; returns it."""
    deadline = time.monotonic() + seconds
    held = 0
    while time.monotonic() < deadline:
        value = condition()
        held = held + 1 if value else 0
        if held >= steady:
            return value
        time.sleep(pause)
    raise AssertionError("gave up waiting for " + what)


# ---- A terminal: tmux ----

DEFAULT_FG, DEFAULT_BG = 39, 49


class Cell:
    __slots__ = ("char", "fg", "bg", "bold", "blink")

    def __init__(self, char=" ", fg=DEFAULT_FG, bg=DEFAULT_BG, bold=False, blink=False):
        self.char, self.fg, self.bg, self.bold, self.blink = char, fg, bg, bold, blink


def _palette(code, base):
    """38;5;n / 48;5;n palette numbers as the 30-37 / 90-97 codes."""
    if code >= 16:
        return ("256", code)
    return base + code if code < 8 else base + 60 + code - 8


class Pen:
    """The graphic rendition that `capture-pane -e` sequences set."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.bold, self.blink = DEFAULT_FG, DEFAULT_BG, False, False

    def apply(self, params):
        k = 0
        while k < len(params):
            p = params[k]
            if p == 0:
                self.reset()
            elif p == 1:
                self.bold = True
            elif p == 22:
                self.bold = False
            elif p in (5, 6):
                self.blink = True
            elif p == 25:
                self.blink = False
            elif 30 <= p <= 37 or 90 <= p <= 97 or p == 39:
                self.fg = p
            elif 40 <= p <= 47 or 100 <= p <= 107 or p == 49:
                self.bg = p
            elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                colour = _palette(params[k + 2], 30 if p == 38 else 40)
                self.fg, self.bg = (colour, self.bg) if p == 38 else (self.fg, colour)
                k += 2
            elif p in (38, 48) and k + 4 < len(params) and params[k + 1] == 2:
                colour = ("rgb",) + tuple(params[k + 2:k + 5])
                self.fg, self.bg = (colour, self.bg) if p == 38 else (self.fg, colour)
                k += 4
            k += 1


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_capture(text, width, height):
    """`capture-pane -p -e` output as `height` rows of at least `width`
    cells, counted from 0. The pen carries on from one row to the next, as
    tmux writes only the changes."""
    pen = Pen()
    rows = []
    for line in text.split("\n")[:height]:
        cells = []
        i = 0
        while i < len(line):
            match = SGR.match(line, i)
            if match:
                pen.apply([int(p) if p else 0 for p in re.split("[;:]", match.group(1))])
                i = match.end()
                continue
            if line[i] == "\x1b":
                raise AssertionError("unexpected sequence in capture: %r" % line[i:i + 12])
            cells.append(Cell(line[i], pen.fg, pen.bg, pen.bold, pen.blink))
            i += 1
        rows.append(cells + [Cell() for _ in range(width - len(cells))])
    return rows + [[Cell() for _ in range(width)] for _ in range(height - len(rows))]


# ---- Terminals ----

def without_terminal(test, reason):
    """A case that needs a terminal where none can be had: skipped with the
    reason (a package build may have no tmux and no pseudo-terminals), or
    failed where QUENLARK_REQUIRE_TERMINAL is set, as CI sets it."""
    if os.environ.get("QUENLARK_REQUIRE_TERMINAL"):
        raise AssertionError(reason + " (QUENLARK_REQUIRE_TERMINAL is set)")
    test.skipTest(reason)


def open_pseudo_terminal(test):
    """(controller, terminal): a new pseudo-terminal pair, or the case is
    skipped (or failed) when this system opens none."""
    try:
        return os.openpty()
    except OSError as error:
        without_terminal(test, "no pseudo-terminal can be opened here: %s" % error)


class Tmux:
    """A tmux server of the test's own (own folder, own socket), without a
    status bar, stopped after the test."""

    def __init__(self, test, term="xterm"):
        if shutil.which("tmux") is None:
            without_terminal(test, "tmux is not installed; this case drives a terminal through it")
        for fd in open_pseudo_terminal(test):  # tmux's panes are pseudo-terminals
            os.close(fd)
        tmp = tempfile.TemporaryDirectory(prefix="quenlark-tmux-")
        test.addCleanup(tmp.cleanup)
        self.env = dict(os.environ, TMUX_TMPDIR=tmp.name, TERM=term)
        self.env.pop("TMUX", None)
        self.conf = os.path.join(tmp.name, "tmux.conf")
        with open(self.conf, "w") as f:
            # No status bar: every row belongs to the program.
            f.write("set -g status off\nset -g default-shell /bin/sh\n")
        test.addCleanup(self.command, "kill-server", check=False)

    def command(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", "quenlark-test", "-f", self.conf] + list(args),
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=60)
        if check and result.returncode != 0:
            raise AssertionError("tmux %s failed: %r" % (args[0], result.stderr))
        return result.stdout.decode("utf-8")

    def session(self, name, width, height, shell_command, directory=None):
        """A new session of one window of `width` x `height` running `shell_command`."""
        if directory is not None:
            shell_command = "cd %s && %s" % (shlex.quote(directory), shell_command)
        self.command("new-session", "-d", "-s", name, "-x", str(width), "-y", str(height),
                     shell_command)
        return Pane(self, name, width, height)


class Pane:
    """The one pane of a tmux session."""

    def __init__(self, tmux, name, width, height):
        self.tmux, self.name, self.width, self.height = tmux, name, width, height

    def show(self, what):
        return self.tmux.command("display", "-p", "-t", self.name, what).strip()

    def send_keys(self, *keys):
        self.tmux.command("send-keys", "-t", self.name, *keys)

    def plain_rows(self):
        """The rows' characters, trailing blanks cut."""
        rows = self.tmux.command("capture-pane", "-p", "-t", self.name).split("\n")
        rows = [row.rstrip() for row in rows[:self.height]]
        return rows + [""] * (self.height - len(rows))

    def capture(self):
        return self.tmux.command("capture-pane", "-p", "-e", "-t", self.name)

    def cells(self):
        return parse_capture(self.capture(), self.width, self.height)

    def cursor(self):
        """(row, column), counted from 1."""
        y, x = self.show("#{cursor_y} #{cursor_x}").split()
        return int(y) + 1, int(x) + 1

    def local_modes(self):
        """The local mode flags (ECHO, ICANON, ...) of the pane's terminal."""
        fd = os.open(self.show("#{pane_tty}"), os.O_RDWR | os.O_NOCTTY)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)


# ---- The Windows build under Wine ----

_WINDOWS_ONLY_SKIPS = []  # (test function or class, reason), marked by not_on_windows


def not_on_windows(reason):
    """Marks a case (a test method, or a whole test class) that cannot exist
    for the Windows build: a POSIX signal, a FIFO, a file mode, another user,
    a terminal. Under the Windows build each such case is skipped by name
    with `reason`; elsewhere it runs as usual."""
    def mark(target):
        _WINDOWS_ONLY_SKIPS.append((target, reason))
        return target
    return mark


def shown_folder(path):
    """A folder as the program names it in a message: its real path, and
    under Wine the Windows name of that (drive Z: is the root)."""
    real = os.fsencode(os.path.realpath(path))
    return b"Z:" + real.replace(b"/", b"\\") if WINDOWS else real


# What each configured path is, by its line in quenlark.cfg.
PATH_ORIGINS = {3: b"the caller log", 4: b"the MONO bulletin", 5: b"the ANSI bulletin"}


def relative_path(path):
    """Whether the program takes `path` from the board folder."""
    if WINDOWS:
        return not (path.startswith((b"\\", b"/")) or path[1:2] == b":")
    return not path.startswith(b"/")


def missing_folder(folder):
    """What a failure adds for a path whose folder `folder` does not exist."""
    return (b": the folder " + folder + b" does not exist, and Quenlark makes no folders: "
            b"make it, or correct the path")


# What a failure adds for a folder where the caller log or a bulletin belongs.
FOLDER_READ = b": a folder, not a file: name the file in it"
FOLDER_WRITTEN = b": a folder, not a file: name the bulletin in it"


def empty_line(line, what):
    """The failure of an empty path on line `line` of quenlark.cfg."""
    return (b"Bad file name or number: line %d of quenlark.cfg is empty; write the path of "
            % line + what + b" there")


def warning_line(board, text):
    """A run's warning `text` as it stands on standard error, naming the board
    folder (without its line end)."""
    return b"quenlark: warning: " + text + b" (in " + shown_folder(board.dir) + b")"


def plain_text_advice(bits=16):
    """How the system the program is built for saves a file as plain text."""
    if WINDOWS:
        return b'in Notepad: "Save as", with the encoding "ANSI"'
    return b"for instance with iconv -f UTF-%d -t CP437" % bits


def unicode_refusal(name, bits=16):
    """The failure of a setting file saved as UTF-16 or UTF-32; FOLDER stands
    for the board folder and ADVICE-N for the system's advice (in_board, at
    test time, once the program's system is known)."""
    return (b'Saved as UTF-%d ("Unicode") (reading ' % bits + name + b" in FOLDER), which "
            b"no board reads: save it as plain text (ANSI), ADVICE-%d" % bits
            + b"; no bulletin was written")


def lf_door_refusal(line):
    """The failure of a doors.cfg whose line `line` ends with LF alone."""
    return (b"Lines end with LF alone (reading doors.cfg in FOLDER): line %d and the lines "
            b"after it read as one door; save the file with CR LF line ends; no bulletin was "
            b"written" % line)


def in_board(message, board):
    """`message` with the board's folder, as the program names it, for FOLDER,
    and the system's plain-text advice for ADVICE-16 and ADVICE-32."""
    for bits in (16, 32):
        message = message.replace(b"ADVICE-%d" % bits, plain_text_advice(bits))
    return message.replace(b"FOLDER", shown_folder(board.dir))


def located(board, message, line=None):
    """A failure's message with where its path came from, as a run says it:
    line `line` of the board's quenlark.cfg, and the board folder for a
    relative path, added inside the "(reading PATH)" or "(writing PATH)".
    With no `line`: the line whose path the message names (the caller log
    for a read, the MONO bulletin before the ANSI one for a write), or the
    message as it is when it names none (a setting file)."""
    settings_path = board.path("quenlark.cfg")
    if line is None and not os.path.isfile(settings_path):
        return message  # no quenlark.cfg to read (a folder, a device): its own failure
    try:
        settings = read(settings_path).split(CRLF)
    except OSError:
        if line is not None:
            raise
        return message
    for verb in (b" (reading ", b" (writing "):
        at = message.find(verb)
        if at < 0:
            continue
        end = message.index(b")", at)
        if line is None:
            named = message[at + len(verb):end]
            lines_of_verb = (3,) if verb == b" (reading " else (4, 5)
            found = [n for n in lines_of_verb if settings[n - 1:n] == [named]]
            if not found:
                return message
            line = found[0]
        path = settings[line - 1]
        added = b", %s named on line %d of quenlark.cfg" % (PATH_ORIGINS[line], line)
        if relative_path(path):
            added += b", in " + shown_folder(board.dir)
        return message[:end] + added + message[end:]
    if line is None or message.startswith(empty_line(line, PATH_ORIGINS[line])):
        return message  # names no path, or names the empty line itself
    raise AssertionError("no path in %r" % message)


def windows_program(path):
    """Whether `path` is a Windows program, or the small script of a cross
    build that runs one in an emulator."""
    with open(path, "rb") as f:
        head = f.read(4096)
    return head.startswith(b"MZ") or (head.startswith(b"#!") and b".exe" in head)


def prepare_windows():
    """Skips the marked cases, and runs the program once in an empty folder
    with no pipe of a test's open: that makes Wine's prefix if need be and
    starts the background processes of its session, which would otherwise
    hold the first case's pipes as long as the session lasts."""
    for target, reason in _WINDOWS_ONLY_SKIPS:
        target.__unittest_skip__ = True
        target.__unittest_skip_why__ = "not on Windows: " + reason
    # Wine's own notes would otherwise join the program's standard error.
    os.environ.setdefault("WINEDEBUG", "-all")
    # A Wine server that ends as soon as it is idle can end just as the next
    # run connects, which cuts that run off: where none runs yet, one is
    # started that stays a minute after its last program (CI starts its own,
    # kept to the end, and this does nothing).
    server = shutil.which("wineserver")
    if server is not None:
        subprocess.run([server, "-p60"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=GUARD_SECONDS)
    with tempfile.TemporaryDirectory(prefix="quenlark-wine-") as empty:
        subprocess.run([PROGRAM], cwd=empty, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=GUARD_SECONDS)


# ---- The common main ----

class CountingResult(unittest.TextTestResult):
    """Counts cases by id: one whose subtest failed is failed, not passed."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.failed_ids, self.passed_ids, self.skipped_ids = set(), set(), set()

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


def cases(suite):
    """The single cases of a suite, however deeply nested."""
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from cases(item)
        else:
            yield item


def without(suite, names, strict):
    """`suite` less the cases that `names` (TestClass or TestClass.test_name)
    pick: the rest of a script whose slow cases run as ctest entries of their
    own. Strict, a name that picks nothing is a mistake, not a quiet no-op."""
    picked = {name: 0 for name in names}
    kept = unittest.TestSuite()
    for case in cases(suite):
        class_name = type(case).__name__
        whole = "%s.%s" % (class_name, getattr(case, "_testMethodName", ""))
        hits = [name for name in names if name in (class_name, whole)]
        for name in hits:
            picked[name] += 1
        if not hits:
            kept.addTest(case)
    unknown = [name for name, count in picked.items() if count == 0]
    if strict and unknown:
        raise SystemExit("--except names no case: " + ", ".join(unknown))
    return kept


def main(name):
    """Runs the calling script's cases: SCRIPT PROGRAM [TestClass[.test_name] ...],
    or all of them but those named with --except=TestClass[.test_name]."""
    global PROGRAM, WINDOWS
    script = os.path.basename(sys.argv[0])
    excepted = [arg[len("--except="):] for arg in sys.argv[2:] if arg.startswith("--except=")]
    sys.argv[2:] = [arg for arg in sys.argv[2:] if not arg.startswith("--except=")]
    if len(sys.argv) < 2:
        print("usage: %s PATH_TO_QUENLARK [TestClass[.test_name] ... | --except=TestClass"
              "[.test_name] ...]" % script, file=sys.stderr)
        return 2
    PROGRAM = os.path.abspath(sys.argv[1])
    if not os.access(PROGRAM, os.X_OK):
        print("%s: no program at %s" % (script, PROGRAM), file=sys.stderr)
        print("%s: 0 passed, 1 failed, 0 skipped" % name)
        return 1
    WINDOWS = windows_program(PROGRAM)
    if WINDOWS:
        prepare_windows()
    module = sys.modules["__main__"]
    loader = unittest.defaultTestLoader
    if len(sys.argv) > 2:
        suite = loader.loadTestsFromNames(sys.argv[2:], module)
    else:
        suite = loader.loadTestsFromModule(module)
    if excepted:
        suite = without(suite, excepted, strict=len(sys.argv) == 2)
    result = unittest.TextTestRunner(verbosity=2, resultclass=CountingResult).run(suite)
    failed = len(result.failed_ids)
    skipped = len(result.skipped_ids - result.failed_ids)
    passed = len(result.passed_ids - result.failed_ids - result.skipped_ids)
    for test, reason in result.skipped:
        print("skipped: %s: %s" % (test.id(), reason))
    print("%s: %d passed, %d failed, %d skipped" % (name, passed, failed, skipped))
    return 0 if failed == 0 and result.wasSuccessful() else 1
