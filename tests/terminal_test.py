#!/usr/bin/env python3
"""The status screen on a real terminal: quenlark runs inside tmux at 80x25
and the final screen is read back with capture-pane, characters and colours
cell by cell, with the cursor position and the terminal's modes.

Usage: terminal_test.py PATH_TO_QUENLARK
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

QUENLARK = None
CRLF = b"\r\n"
DEADLINE_SECONDS = 60  # only against a hung run; nothing here is timed
SOCKET_NAME = "quenlark-terminal-test"

IDENTIFICATION = [
    "Quenlark 1.0 - Door Usage Bulletin Maker",
    "Door usage screens for BBS callers",
    "Reads the caller log; writes MONO and ANSI screens",
]

DEFAULT_FG, DEFAULT_BG = 39, 49


def crlf_lines(*texts):
    return b"".join(text + CRLF for text in texts)


def date_of(n):
    return "%02d-%02d-95" % (n // 28 % 12 + 1, n % 28 + 1)


def busy_log(count):
    """`count` log-offs, each with its own date, with door lines between."""
    out = []
    for n in range(count):
        out.append(b"Executed door: CHESS.BAT")
        out.append(("Caller %d logged off at %s  12:00" % (n, date_of(n))).encode())
    return crlf_lines(*out)


class Cell:
    __slots__ = ("char", "fg", "bg", "blink")

    def __init__(self, char, fg, bg, blink):
        self.char, self.fg, self.bg, self.blink = char, fg, bg, blink


def normal_colour(code, base):
    """38;5;n / 48;5;n palette numbers as the 30-37 / 90-97 codes."""
    return base + code if code < 8 else base + 60 + code - 8


def parse_capture(text):
    """capture-pane -p -e output to 25 rows of 80 cells. The pen carries on
    from one row to the next, as tmux writes only the changes."""
    fg, bg, blink = DEFAULT_FG, DEFAULT_BG, False
    rows = []
    for line in text.split("\n")[:25]:
        cells = []
        i = 0
        while i < len(line):
            match = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
            if match:
                params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
                k = 0
                while k < len(params):
                    p = params[k]
                    if p == 0:
                        fg, bg, blink = DEFAULT_FG, DEFAULT_BG, False
                    elif p in (5, 6):
                        blink = True
                    elif p == 25:
                        blink = False
                    elif 30 <= p <= 37 or 90 <= p <= 97 or p == 39:
                        fg = p
                    elif 40 <= p <= 47 or 100 <= p <= 107 or p == 49:
                        bg = p
                    elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                        colour = params[k + 2]
                        if p == 38:
                            fg = normal_colour(colour, 30) if colour < 16 else ("256", colour)
                        else:
                            bg = normal_colour(colour, 40) if colour < 16 else ("256", colour)
                        k += 2
                    elif p in (38, 48) and k + 4 < len(params) and params[k + 1] == 2:
                        if p == 38:
                            fg = ("rgb",) + tuple(params[k + 2:k + 5])
                        else:
                            bg = ("rgb",) + tuple(params[k + 2:k + 5])
                        k += 4
                    k += 1
                i += match.end()
                continue
            if line[i] == "\x1b":
                raise AssertionError("unexpected sequence in capture: %r" % line[i:i + 10])
            cells.append(Cell(line[i], fg, bg, blink))
            i += 1
        while len(cells) < 80:
            cells.append(Cell(" ", DEFAULT_FG, DEFAULT_BG, False))
        rows.append(cells)
    while len(rows) < 25:
        rows.append([Cell(" ", DEFAULT_FG, DEFAULT_BG, False) for _ in range(80)])
    return rows


class Pane:
    """One tmux server of our own, with one 80x25 window running `script`."""

    def __init__(self, test, board_dir, script):
        if shutil.which("tmux") is None:
            raise AssertionError("tmux is not installed; the terminal tests need it")
        tmp = tempfile.TemporaryDirectory(prefix="quenlark-tmux-")
        test.addCleanup(tmp.cleanup)
        self.env = dict(os.environ, TMUX_TMPDIR=tmp.name, TERM=os.environ.get("TERM") or "xterm")
        self.env.pop("TMUX", None)
        conf = os.path.join(tmp.name, "tmux.conf")
        with open(conf, "w") as f:
            # No status bar: all 25 rows belong to the program.
            f.write("set -g status off\nset -g default-shell /bin/sh\n")
        command = "cd %s && %s" % (shlex.quote(board_dir), script)
        test.addCleanup(self.tmux, "kill-server", check=False)
        self.tmux("-f", conf, "new-session", "-d", "-s", "run", "-x", "80", "-y", "25", command)

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", SOCKET_NAME] + list(args), env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=DEADLINE_SECONDS)
        if check and result.returncode != 0:
            raise AssertionError("tmux %s failed: %r" % (args[0], result.stderr))
        return result.stdout.decode("latin-1")

    def show(self, what):
        return self.tmux("display", "-p", "-t", "run", what).strip()

    def plain_rows(self):
        rows = self.tmux("capture-pane", "-p", "-t", "run").split("\n")[:25]
        return [row.rstrip() for row in rows] + [""] * (25 - len(rows))

    def cells(self):
        return parse_capture(self.tmux("capture-pane", "-p", "-e", "-t", "run"))

    def cursor(self):
        """(row, column), counted from 1."""
        y, x = self.show("#{cursor_y} #{cursor_x}").split()
        return int(y) + 1, int(x) + 1

    def local_modes(self):
        fd = os.open(self.show("#{pane_tty}"), os.O_RDWR | os.O_NOCTTY)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)


def wait_for(condition, what):
    deadline = time.monotonic() + DEADLINE_SECONDS
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


def read_status(path):
    if not os.path.exists(path):
        return None
    with open(path) as f:
        text = f.read()
    return text.strip() if text.endswith("\n") else None


class TerminalRun(unittest.TestCase):
    def make_board(self, log_path=b"CALLER.LOG", log=b""):
        tmp = tempfile.TemporaryDirectory(prefix="quenlark-board-")
        self.addCleanup(tmp.cleanup)
        files = {
            "quenlark.cfg": crlf_lines(b"Tmux BBS", b"reserved", log_path, b"MONO.BBS", b"ANSI.BBS"),
            "doors.cfg": crlf_lines(b"CHESS", b"TW2002"),
            "CALLER.LOG": log,
        }
        for name, data in files.items():
            with open(os.path.join(tmp.name, name), "wb") as f:
                f.write(data)
        return tmp.name

    def assertSpan(self, rows, row, first, last, fg, blink=False, bg=40):
        for column in range(first, last + 1):
            cell = rows[row - 1][column - 1]
            where = "row %d column %d (%r)" % (row, column, cell.char)
            self.assertEqual(cell.fg, fg, where)
            self.assertEqual(cell.bg, bg, where)
            self.assertEqual(cell.blink, blink, where)

    def test_finished_screen(self):
        count = 3000
        board = self.make_board(log=busy_log(count))
        status_file = os.path.join(board, "status")
        # After the run: note its exit status, wait for a go, then one
        # character at the cursor to show the colours the run left behind.
        script = ("%s; echo $? > status; while [ ! -e go ]; do sleep 0.05; done; "
                  "printf Z; sleep 600" % shlex.quote(QUENLARK))
        pane = Pane(self, board, script)
        self.assertEqual(pane.show("#{pane_width} #{pane_height}"), "80 25")
        status = wait_for(lambda: read_status(status_file), "the run to end")
        self.assertEqual(status, "0")

        start, end = date_of(0), date_of(count - 1)
        expected = [""] * 25
        expected[0] = " " * 21 + IDENTIFICATION[0]
        expected[2] = " " * 21 + IDENTIFICATION[1]
        expected[4] = " " * 17 + IDENTIFICATION[2]
        expected[8] = " " * 28 + "Log Start Date Is: " + start
        # The end date in column 48 covers the label's last blank.
        expected[9] = " " * 28 + "Reading Data From: " + end
        expected[12] = " " * 38 + "Finished!"
        expected[16] = " " * 32 + "Creating MONO Screen."
        expected[17] = " " * 32 + "Creating ANSI Screen."
        rows = pane.plain_rows()
        for number, (got, want) in enumerate(zip(rows, expected), start=1):
            self.assertEqual(got, want, "row %d" % number)
        self.assertEqual(pane.cursor(), (14, 1))

        cells = pane.cells()
        self.assertEqual("".join(c.char for c in cells[12]).rstrip(), expected[12])
        self.assertSpan(cells, 1, 22, 21 + len(IDENTIFICATION[0]), 97)
        self.assertSpan(cells, 3, 22, 21 + len(IDENTIFICATION[1]), 97)
        self.assertSpan(cells, 5, 18, 17 + len(IDENTIFICATION[2]), 92)
        self.assertSpan(cells, 9, 29, 47, 96)
        self.assertSpan(cells, 9, 48, 55, 93)
        self.assertSpan(cells, 10, 29, 47, 96)
        self.assertSpan(cells, 10, 48, 55, 93)
        # "Finished!" in light red, and nothing of the blinking line 4 left.
        self.assertSpan(cells, 13, 39, 47, 91)
        for column in range(1, 81):
            self.assertFalse(cells[12][column - 1].blink, "row 13 column %d" % column)
        self.assertSpan(cells, 17, 33, 53, 37)
        self.assertSpan(cells, 18, 33, 53, 94)

        # The run leaves the terminal's colours reset.
        open(os.path.join(board, "go"), "w").close()
        wait_for(lambda: pane.plain_rows()[13] == "Z", "the character after the run")
        z = pane.cells()[13][0]
        self.assertEqual((z.fg, z.bg, z.blink), (DEFAULT_FG, DEFAULT_BG, False))
        self.assertTrue(os.path.exists(os.path.join(board, "MONO.BBS")))
        self.assertTrue(os.path.exists(os.path.join(board, "ANSI.BBS")))

    def test_failure_waits_for_a_key(self):
        board = self.make_board(log_path=b"MISSING.LOG")
        status_file = os.path.join(board, "status")
        script = "%s; echo $? > status; sleep 600" % shlex.quote(QUENLARK)
        pane = Pane(self, board, script)
        prompt = "Hit any key to return to system"
        wait_for(lambda: prompt in pane.plain_rows(), "the key prompt")
        # The key wait itself: no echo, no line editing.
        wait_for(lambda: not pane.local_modes() & (termios.ECHO | termios.ICANON),
                 "the terminal to be put in key-wait mode")
        self.assertIsNone(read_status(status_file))

        rows = pane.plain_rows()
        self.assertEqual(rows[12], " " * 29 + "Analyzing CALLER.LOG File.")
        # After status line 4 on row 13: a line end, the message, a line
        # end, an empty line and the prompt.
        self.assertEqual(rows[13], "")
        self.assertEqual(rows[14], "File not found (reading MISSING.LOG)")
        self.assertEqual(rows[15], "")
        self.assertEqual(rows[16], prompt)
        cells = pane.cells()
        self.assertSpan(cells, 13, 30, 55, 91, blink=True)

        pane.tmux("send-keys", "-t", "run", "x")
        status = wait_for(lambda: read_status(status_file), "the run to end after the key")
        self.assertEqual(status, "1")
        # The key is not echoed, the cursor ends below the prompt, and the
        # terminal's modes are back as they were.
        rows = pane.plain_rows()
        self.assertEqual(rows[16], prompt)
        self.assertEqual(rows[17:], [""] * 8)
        self.assertEqual(pane.cursor(), (18, 1))
        modes = pane.local_modes()
        self.assertEqual(modes & (termios.ECHO | termios.ICANON), termios.ECHO | termios.ICANON)
        self.assertFalse(os.path.exists(os.path.join(board, "MONO.BBS")))

    def test_failure_with_input_redirected_does_not_wait(self):
        board = self.make_board(log_path=b"MISSING.LOG")
        status_file = os.path.join(board, "status")
        script = "%s < /dev/null; echo $? > status; sleep 600" % shlex.quote(QUENLARK)
        pane = Pane(self, board, script)
        status = wait_for(lambda: read_status(status_file), "the run to end")
        self.assertEqual(status, "1")
        rows = pane.plain_rows()
        self.assertEqual(rows[12], " " * 29 + "Analyzing CALLER.LOG File.")
        self.assertEqual(rows[13:], ["", "File not found (reading MISSING.LOG)"] + [""] * 10)
        self.assertEqual(pane.cursor(), (16, 1))

    def test_break_key_on_a_terminal(self):
        board = self.make_board(log_path=b"FIFO.LOG")
        # A caller log nobody writes: the run waits in its open.
        os.mkfifo(os.path.join(board, "FIFO.LOG"))
        status_file = os.path.join(board, "status")
        # The shell itself must outlive the Ctrl+C to note the status.
        script = "trap : INT; %s; echo $? > status; sleep 600" % shlex.quote(QUENLARK)
        pane = Pane(self, board, script)
        wait_for(lambda: pane.plain_rows()[12].strip() == "Analyzing CALLER.LOG File.",
                 "status line 4")
        pane.tmux("send-keys", "-t", "run", "C-c")
        prompt = "Hit any key to return to system"
        wait_for(lambda: pane.plain_rows()[14] == prompt, "the key prompt")
        wait_for(lambda: not pane.local_modes() & (termios.ECHO | termios.ICANON),
                 "the terminal to be put in key-wait mode")
        self.assertIsNone(read_status(status_file))
        rows = pane.plain_rows()
        # "*Break*" at the cursor, column 1 of row 14; the terminal itself
        # may have echoed the ^C there first.
        self.assertIn(rows[13], ("*Break*", "^C*Break*"))
        pane.tmux("send-keys", "-t", "run", "x")
        status = wait_for(lambda: read_status(status_file), "the run to end after the key")
        self.assertEqual(status, "130")
        self.assertEqual(pane.cursor(), (16, 1))
        self.assertEqual(sorted(os.listdir(board)),
                         ["CALLER.LOG", "FIFO.LOG", "doors.cfg", "quenlark.cfg", "status"])


def main():
    global QUENLARK
    if len(sys.argv) != 2:
        print("usage: terminal_test.py PATH_TO_QUENLARK", file=sys.stderr)
        return 2
    QUENLARK = os.path.abspath(sys.argv[1])
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    ok = result.wasSuccessful()
    print("terminal_test: %d tests, %d failures, %d errors: %s"
          % (result.testsRun, len(result.failures), len(result.errors),
             "OK" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
