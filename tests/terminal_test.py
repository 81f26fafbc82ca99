#!/usr/bin/env python3
"""The status screen on a real terminal: quenlark runs inside tmux at 80x25
and the final screen is read back with capture-pane, characters and colours
cell by cell, with the cursor position and the terminal's modes.

Usage: terminal_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import os
import shlex
import sys
import termios
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import (ANALYZING, CREATING_ANSI, CREATING_MONO, DEFAULT_BG,  # noqa: E402
                     DEFAULT_FG, FINISHED, IDENTIFICATION, KEY_PROMPT, READING_LABEL,
                     START_LABEL, lines)

DEADLINE_SECONDS = 60  # only against a hung run; nothing here is timed
WIDTH, HEIGHT = 80, 25


def text(status):
    """A status text as the screen shows it."""
    return status.decode("ascii")


def date_of(n):
    return "%02d-%02d-95" % (n // 28 % 12 + 1, n % 28 + 1)


def busy_log(count):
    """`count` log-offs, each with its own date, with door lines between."""
    out = []
    for n in range(count):
        out.append(b"Executed door: CHESS.BAT")
        out.append(("Caller %d logged off at %s  12:00" % (n, date_of(n))).encode())
    return lines(*out)


def run_pane(test, board, script):
    """One tmux server of the test's own, with one 80x25 window running
    `script` in the board folder."""
    tmux = testlib.Tmux(test, term=os.environ.get("TERM") or "xterm")
    return tmux.session("run", WIDTH, HEIGHT, script, directory=board.dir)


def wait_for(condition, what):
    return testlib.wait_for(condition, what, seconds=DEADLINE_SECONDS, pause=0.05)


def read_status(path):
    if not os.path.exists(path):
        return None
    with open(path) as f:
        status = f.read()
    return status.strip() if status.endswith("\n") else None


def missing_log_rows(board):
    """The rows of an 80-column terminal that show the missing caller log's
    message, which names its line in quenlark.cfg and the board folder."""
    message = testlib.located(board, b"File not found (reading MISSING.LOG)", 3).decode()
    return [message[i:i + 80] for i in range(0, len(message), 80)]


class TerminalRun(unittest.TestCase):
    def make_board(self, log_path=b"CALLER.LOG", log=b""):
        board = testlib.Board(self, prefix="quenlark-board-")
        board.configure(title=b"Tmux BBS", log=log_path)
        board.set_doors([b"CHESS", b"TW2002"])
        board.write("CALLER.LOG", log)
        return board

    def assertSpan(self, rows, row, first, last, fg, blink=False, bg=40):
        for column in range(first, last + 1):
            cell = rows[row - 1][column - 1]
            where = "row %d column %d (%r)" % (row, column, cell.char)
            self.assertEqual(cell.fg, fg, where)
            self.assertEqual(cell.bg, bg, where)
            self.assertEqual(cell.blink, blink, where)

    def test_control_bytes_in_a_date_do_not_reach_the_terminal(self):
        # A log-off line whose 8-byte date window holds ESC ] 2 ; ... BEL
        # must not set the pane's title. On the screen each byte shows as
        # its code page 437 glyph, in its own column; the transcript and the
        # bulletins keep the bytes.
        date = b"\x1b]2;pwn\x07"
        board = self.make_board(log=b"bob logged off at " + date + b"  14:23\r\n")
        status_file = board.path("status")
        script = "%s; echo $? > status; sleep 600" % shlex.quote(testlib.PROGRAM)
        pane = run_pane(self, board, script)
        title = pane.show("#{pane_title}")
        self.assertEqual(wait_for(lambda: read_status(status_file), "the run to end"), "0")
        self.assertNotIn("pwn", pane.show("#{pane_title}"))
        self.assertEqual(pane.show("#{pane_title}"), title)
        rows = pane.plain_rows()
        glyphs = "\u2190]2;pwn\u2022"
        self.assertEqual(rows[8], " " * 28 + text(START_LABEL) + glyphs)
        self.assertEqual(rows[9], " " * 28 + text(READING_LABEL)[:-1] + glyphs)
        self.assertIn(date, board.read("MONO.BBS"))

    def test_finished_screen(self):
        count = 3000
        board = self.make_board(log=busy_log(count))
        status_file = board.path("status")
        # After the run: note its exit status, wait for a go, then one
        # character at the cursor to show the colours the run left behind.
        script = ("%s; echo $? > status; while [ ! -e go ]; do sleep 0.05; done; "
                  "printf Z; sleep 600" % shlex.quote(testlib.PROGRAM))
        pane = run_pane(self, board, script)
        self.assertEqual(pane.show("#{pane_width} #{pane_height}"), "80 25")
        status = wait_for(lambda: read_status(status_file), "the run to end")
        self.assertEqual(status, "0")

        start, end = date_of(0), date_of(count - 1)
        expected = [""] * 25
        expected[0] = " " * 21 + text(IDENTIFICATION[0])
        expected[2] = " " * 21 + text(IDENTIFICATION[1])
        expected[4] = " " * 17 + text(IDENTIFICATION[2])
        expected[8] = " " * 28 + text(START_LABEL) + start
        # The end date in column 48 covers the label's last blank.
        expected[9] = " " * 28 + text(READING_LABEL)[:-1] + end
        # Finished! with its blanks covers status line 4 from column 30.
        expected[12] = (" " * 29 + text(FINISHED)).rstrip()
        expected[16] = " " * 32 + text(CREATING_MONO)
        expected[17] = " " * 32 + text(CREATING_ANSI)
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
        open(board.path("go"), "w").close()
        wait_for(lambda: pane.plain_rows()[13] == "Z", "the character after the run")
        z = pane.cells()[13][0]
        self.assertEqual((z.fg, z.bg, z.blink), (DEFAULT_FG, DEFAULT_BG, False))
        self.assertTrue(os.path.exists(board.path("MONO.BBS")))
        self.assertTrue(os.path.exists(board.path("ANSI.BBS")))

    def test_failure_waits_for_a_key(self):
        board = self.make_board(log_path=b"MISSING.LOG")
        status_file = board.path("status")
        script = "%s; echo $? > status; sleep 600" % shlex.quote(testlib.PROGRAM)
        pane = run_pane(self, board, script)
        prompt = text(KEY_PROMPT)
        wait_for(lambda: prompt in pane.plain_rows(), "the key prompt")
        # The key wait itself: no echo, no line editing.
        wait_for(lambda: not pane.local_modes() & (termios.ECHO | termios.ICANON),
                 "the terminal to be put in key-wait mode")
        self.assertIsNone(read_status(status_file))

        rows = pane.plain_rows()
        self.assertEqual(rows[12], " " * 29 + text(ANALYZING))
        # After status line 4 on row 13: a line end, the message (over as
        # many rows as it takes), a line end, an empty line and the prompt.
        message = missing_log_rows(board)
        after = 14 + len(message)
        self.assertEqual(rows[13], "")
        self.assertEqual(rows[14:after], message)
        self.assertEqual(rows[after], "")
        self.assertEqual(rows[after + 1], prompt)
        cells = pane.cells()
        self.assertSpan(cells, 13, 30, 55, 91, blink=True)

        pane.send_keys("x")
        status = wait_for(lambda: read_status(status_file), "the run to end after the key")
        self.assertEqual(status, "1")
        # The key is not echoed, the cursor ends below the prompt, and the
        # terminal's modes are back as they were.
        rows = pane.plain_rows()
        self.assertEqual(rows[after + 1], prompt)
        self.assertEqual(rows[after + 2:], [""] * (23 - after))
        self.assertEqual(pane.cursor(), (after + 3, 1))
        modes = pane.local_modes()
        self.assertEqual(modes & (termios.ECHO | termios.ICANON), termios.ECHO | termios.ICANON)
        self.assertFalse(os.path.exists(board.path("MONO.BBS")))

    def test_quiet_failure_on_the_terminal_does_not_wait(self):
        # --quiet on the console, input and output both the terminal: no
        # status screen, no key wait; the failure alone, from standard error.
        board = self.make_board(log_path=b"MISSING.LOG")
        status_file = board.path("status")
        script = "%s --quiet; echo $? > status; sleep 600" % shlex.quote(testlib.PROGRAM)
        pane = run_pane(self, board, script)
        status = wait_for(lambda: read_status(status_file), "the run to end without a key")
        self.assertEqual(status, "1")
        rows = pane.plain_rows()
        message = ("quenlark: " + testlib.located(
            board, b"File not found (reading MISSING.LOG)", 3).decode())
        shown = [message[i:i + 80] for i in range(0, len(message), 80)]
        self.assertEqual(rows, shown + [""] * (25 - len(shown)))
        self.assertNotIn(text(KEY_PROMPT), rows)

    def test_warnings_stay_off_the_status_screen(self):
        # Standard error is the terminal the status screen is on: the warning
        # would break the screen, so it is not written; to a file it is.
        board = self.make_board(log=testlib.lines(b"Ann Lee logged off at 12-10-94  09:01"))
        board.set_doors([b"CHESS ", b"TW2002"])
        status_file = board.path("status")
        script = ("%s; echo $? > status; %s 2>warnings >/dev/null; sleep 600"
                  % (shlex.quote(testlib.PROGRAM), shlex.quote(testlib.PROGRAM)))
        pane = run_pane(self, board, script)
        status = wait_for(lambda: read_status(status_file), "the run to end")
        self.assertEqual(status, "0")
        wait_for(lambda: os.path.exists(board.path("warnings"))
                 and os.path.getsize(board.path("warnings")) > 0, "the second run's warning")
        self.assertFalse(any("warning" in row for row in pane.plain_rows()), pane.plain_rows())
        self.assertEqual(testlib.read(board.path("warnings")),
                         testlib.warning_line(
                             board, b'doors.cfg line 1 (door 1): the text "CHESS " ends with '
                             b"a blank, so it counts only lines that hold the blank too: "
                             b"remove the blank") + b"\n")

    def test_failure_with_input_redirected_does_not_wait(self):
        board = self.make_board(log_path=b"MISSING.LOG")
        status_file = board.path("status")
        script = "%s < /dev/null; echo $? > status; sleep 600" % shlex.quote(testlib.PROGRAM)
        pane = run_pane(self, board, script)
        status = wait_for(lambda: read_status(status_file), "the run to end")
        self.assertEqual(status, "1")
        rows = pane.plain_rows()
        self.assertEqual(rows[12], " " * 29 + text(ANALYZING))
        message = missing_log_rows(board)
        self.assertEqual(rows[13:], [""] + message + [""] * (11 - len(message)))
        self.assertEqual(pane.cursor(), (15 + len(message), 1))

    def test_failure_in_the_background_does_not_wait(self):
        # A job of an interactive shell with job control: the key wait would
        # stop it for ever (a background job may not set the terminal's modes).
        board = self.make_board(log_path=b"MISSING.LOG")
        pane = run_pane(self, board, "PS1='ready$ ' exec sh -i")
        wait_for(lambda: any(row.startswith("ready$") for row in pane.plain_rows()),
                 "the shell's prompt")
        pane.send_keys("(%s; echo $? > status) &" % shlex.quote(testlib.PROGRAM), "Enter")
        status = wait_for(lambda: read_status(board.path("status")),
                          "the background run to end without a key")
        self.assertEqual(status, "1")
        rows = pane.plain_rows()
        message = missing_log_rows(board)
        self.assertIn(message[0], rows)
        self.assertEqual(rows[rows.index(message[0]):][:len(message)], message)
        self.assertNotIn(text(KEY_PROMPT), rows)
        # The shell is ours again: it runs the next command typed.
        pane.send_keys("echo $((6 * 7)) > answer", "Enter")
        self.assertEqual(wait_for(lambda: read_status(board.path("answer")), "the shell"), "42")

    def test_break_key_on_a_terminal(self):
        reason = testlib.UnprivilegedProgram.prepare(type(self))
        if reason:
            self.skipTest(reason)
        board = self.make_board(log_path=b"FIFO.LOG")
        # A caller log nobody writes: the run waits for its writer. A run as
        # root reads no FIFO, so this one is the board user's.
        os.mkfifo(board.path("FIFO.LOG"))
        board.give_to_nobody()
        status_file = board.path("status")
        program = " ".join(shlex.quote(word) for word in testlib.command(unprivileged=True))
        # The shell itself must outlive the Ctrl+C to note the status.
        script = "trap : INT; %s; echo $? > status; sleep 600" % program
        pane = run_pane(self, board, script)
        wait_for(lambda: pane.plain_rows()[12].strip() == text(ANALYZING),
                 "status line 4")
        pane.send_keys("C-c")
        prompt = text(KEY_PROMPT)
        wait_for(lambda: pane.plain_rows()[14] == prompt, "the key prompt")
        wait_for(lambda: not pane.local_modes() & (termios.ECHO | termios.ICANON),
                 "the terminal to be put in key-wait mode")
        self.assertIsNone(read_status(status_file))
        rows = pane.plain_rows()
        # "*Break*" at the cursor, column 1 of row 14; the terminal itself
        # may have echoed the ^C there first.
        self.assertIn(rows[13], ("*Break*", "^C*Break*"))
        pane.send_keys("x")
        status = wait_for(lambda: read_status(status_file), "the run to end after the key")
        self.assertEqual(status, "130")
        self.assertEqual(pane.cursor(), (16, 1))
        self.assertEqual(sorted(os.listdir(board.dir)),
                         ["CALLER.LOG", "FIFO.LOG", "doors.cfg", "quenlark.cfg", "status"])


if __name__ == "__main__":
    sys.exit(testlib.main("terminal_test"))
