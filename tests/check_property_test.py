#!/usr/bin/env python3
"""--check against the run, on seeded random boards: each a good board with
one to three mistakes drawn from a list; for each, --check in one copy and
a run in another, as the same user. --check exits 0 exactly when the run
finishes with nothing on its error stream; the message a failed run stops
with is the check's first failure; each warning of the run is a finding
of the check.

Usage: check_property_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
Environment: QUENLARK_PROPERTY_SEED (the first seed; random when unset),
QUENLARK_PROPERTY_BOARDS (boards per user, default 500).
"""

import concurrent.futures
import os
import random
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import lines  # noqa: E402

BOARDS = int(os.environ.get("QUENLARK_PROPERTY_BOARDS", "500"))
FIRST_SEED = int(os.environ.get("QUENLARK_PROPERTY_SEED", str(random.SystemRandom().randrange(10**6))))
WORKERS = 8

DOOR_NAMES = [b"CHESS", b"TW2002", b"LORD", b"BRE", b"USURPER", b"YANKEE", b"TRIVIA",
              b"HANGMAN", b"CHECKERS", b"BLACKJCK", b"FOOTBALL", b"DOORWAR"]


class Board:
    """The files of one board, built the same way in any folder."""

    def __init__(self, rng):
        self.rng = rng
        count = rng.randint(1, 8)
        self.doors = rng.sample(DOOR_NAMES, count)
        self.config = [b"Night Owl BBS", b"reserved", b"CALLER.LOG", b"out/MONO.BBS",
                       b"out/ANSI.BBS"]
        log = []
        for day in range(1, rng.randint(2, 6)):
            for door in rng.sample(self.doors, rng.randint(1, len(self.doors))):
                log.append(b"  Executed door: C:\\DOORS\\" + door + b".BAT")
            log.append(b"  Ann Lee logged off at 12-%02d-94  09:01" % day)
        self.log = log
        self.files = {}       # name -> bytes, over the lines above when set
        self.owners = []      # names given to the other user, after all else
        self.actions = []     # (function of the folder), after the files are written
        self.mistakes = []

    def write(self, folder):
        os.mkdir(os.path.join(folder, "out"))
        files = {"quenlark.cfg": lines(*self.config), "doors.cfg": lines(*self.doors),
                 "CALLER.LOG": lines(*self.log)}
        files.update(self.files)
        for name, data in files.items():
            if data is None:
                continue
            testlib.write(os.path.join(folder, name), data)
        # Modes last, so a folder's mode does not stop the other mistakes.
        for action in sorted(self.actions, key=lambda a: getattr(a, "mode_change", False)):
            action(folder)


def lf_alone(data):
    return data.replace(b"\r\n", b"\n")


def utf16(data):
    return b"\xff\xfe" + data.decode("latin-1").encode("utf-16-le")


def chmod(name, mode):
    def act(folder):
        if os.path.lexists(os.path.join(folder, name)):  # another mistake removed it
            os.chmod(os.path.join(folder, name), mode)
    act.mode_change = True
    return act


def clear(path):
    if os.path.lexists(path):
        os.unlink(path)


def make_file(name, data=b"old\r\n", mode=None):
    def act(folder):
        clear(os.path.join(folder, name))
        testlib.write(os.path.join(folder, name), data)
        if mode is not None:
            os.chmod(os.path.join(folder, name), mode)
    return act


def link(target, name, hard=False):
    def act(folder):
        path = os.path.join(folder, name)
        clear(path)
        if hard:
            os.link(os.path.join(folder, target), path)
        else:
            os.symlink(target, path)
    return act


# Each mistake changes the board; those marked POSIX need file modes or links.
def m_log_missing(b): b.config[2] = b"NOSUCH.LOG"
def m_log_folder(b): b.config[2] = b"out"
def m_log_unreadable(b): b.actions.append(chmod("CALLER.LOG", 0o000))
def m_mono_folder_missing(b): b.config[3] = b"nowhere/MONO.BBS"
def m_ansi_folder_missing(b): b.config[4] = b"nowhere/ANSI.BBS"
def m_mono_read_only(b): b.actions.append(make_file("out/MONO.BBS", mode=0o444))
def m_ansi_read_only(b): b.actions.append(make_file("out/ANSI.BBS", mode=0o444))
def m_folder_read_only(b): b.actions.append(chmod("out", 0o555))
def m_mono_names_input(b): b.config[3] = b.rng.choice([b"doors.cfg", b"./quenlark.cfg", b"CALLER.LOG"])
def m_ansi_names_log(b): b.config[4] = b.config[2]
def m_bulletin_folder(b): b.config[b.rng.choice([3, 4])] = b"out"
def m_bulletin_empty(b): b.config[b.rng.choice([3, 4])] = b""
def m_same_bulletin(b): b.config[4] = b.config[3]
def m_symlink_bulletin(b): b.actions.append(link("elsewhere.BBS", "out/ANSI.BBS"))
def m_dangling_link(b): b.actions.append(link("../nowhere/X.BBS", "out/MONO.BBS"))
def m_hard_link(b):
    b.actions.append(make_file("out/MONO.BBS"))
    b.actions.append(link("out/MONO.BBS", "out/COPY.BBS", hard=True))
def m_link_to_input(b): b.actions.append(link("../doors.cfg", "out/ANSI.BBS"))
def m_doors_lf(b): b.files["doors.cfg"] = lf_alone(lines(*b.doors))
def m_log_lf(b): b.files["CALLER.LOG"] = lf_alone(lines(*b.log))
def m_config_lf(b): b.files["quenlark.cfg"] = lf_alone(lines(*b.config))
def m_doors_utf16(b): b.files["doors.cfg"] = utf16(lines(*b.doors))
def m_config_utf16(b): b.files["quenlark.cfg"] = utf16(lines(*b.config))
def m_config_short(b): b.files["quenlark.cfg"] = lines(*b.config[:4])
def m_config_missing(b): b.files["quenlark.cfg"] = None
def m_doors_missing(b): b.files["doors.cfg"] = None
def m_doors_unreadable(b): b.actions.append(chmod("doors.cfg", 0o000))
def m_doors_empty(b): b.files["doors.cfg"] = b""
def m_log_empty(b): b.files["CALLER.LOG"] = b""
def m_trailing_blank(b): b.doors[b.rng.randrange(len(b.doors))] += b" "
def m_leading_tab(b): b.doors[b.rng.randrange(len(b.doors))] = b"\t" + b.doors[0]
def m_one_character(b): b.doors.append(b"C")
def m_duplicate(b): b.doors.append(b.doors[0])
def m_past_100(b): b.doors.extend([b""] * (100 - len(b.doors)) + [b"X\0Y"] * b.rng.randint(1, 3))
def m_line_100_lf(b): b.doors.extend([b""] * (99 - len(b.doors)) + [b"LAST\n"])
def m_blank_doors(b): b.doors.insert(1, b"")
def m_byte_order_mark(b): b.files["doors.cfg"] = b"\xef\xbb\xbf" + lines(*b.doors)
def m_inside(b): b.doors.append(b.doors[0][:2])
def m_long_title(b): b.config[0] = b"T" * 60
def m_many_doors(b): b.doors.extend(b"DOOR%d" % n for n in range(len(b.doors), 60))
def m_no_log_off(b): b.log = [line for line in b.log if b"logged off" not in line]
def m_ctrl_z_doors(b): b.files["doors.cfg"] = lines(*b.doors[:1]) + b"\x1a" + lines(*b.doors)
def m_nul_in_log(b): b.log.insert(0, b"  Executed \0door: C:\\DOORS\\" + b.doors[0])

def m_out_is_a_file(b):
    def act(folder):
        shutil.rmtree(os.path.join(folder, "out"))
        testlib.write(os.path.join(folder, "out"), b"x")
    act.mode_change = True  # after the mistakes that put files in it
    b.actions.append(act)
def m_trailing_slash(b): b.config[3] = b"out/MONO.BBS/"
def m_log_trailing_blank(b): b.config[2] = b"CALLER.LOG "
def m_link_loop(b): b.actions.append(link("LOOP2", "LOOP1")); b.actions.append(link("LOOP1", "LOOP2")); b.config[b.rng.choice([2, 3])] = b"LOOP1"
def m_doors_folder(b):
    def act(folder):
        clear(os.path.join(folder, "doors.cfg"))
        os.mkdir(os.path.join(folder, "doors.cfg"))
    b.actions.append(act)
def m_config_cr_only(b): b.files["quenlark.cfg"] = lines(*b.config).replace(b"\r\n", b"\r")
def m_log_cr_lf_cr(b): b.files["CALLER.LOG"] = lines(*b.log).replace(b"\r\n", b"\n\r")
def m_others_write_out(b): b.actions.append(chmod("out", 0o777))
def m_others_write_board(b): b.actions.append(chmod(".", 0o777))
def m_sticky_out(b): b.actions.append(chmod("out", 0o1777))
def m_others_write_config(b): b.actions.append(chmod("quenlark.cfg", 0o666))
def m_others_write_log(b): b.actions.append(chmod("CALLER.LOG", 0o666))
def m_bulletin_in_board(b): b.config[3] = b"MONO.BBS"
def m_backslash_path(b): b.config[2] = b"logs\\CALLER.LOG"
def m_bulletin_mode_200(b): b.actions.append(make_file("out/ANSI.BBS", mode=0o200))
def m_bulletin_mode_222(b): b.actions.append(make_file("out/MONO.BBS", mode=0o022))
def m_log_utf16(b): b.files["CALLER.LOG"] = utf16(lines(*b.log))
def m_doors_lf_first_line(b): b.files["doors.cfg"] = b.doors[0] + b"\n" + lines(*b.doors)
def m_log_lf_late(b): b.files["CALLER.LOG"] = lines(*b.log) + b"late line\nwith LF\r\n"
def m_config_bom(b): b.files["quenlark.cfg"] = b"\xef\xbb\xbf" + lines(*b.config)
def m_long_door(b): b.doors.append(b"L" * 32767)
def m_too_long_door(b): b.doors.append(b"L" * 32768)
def m_too_long_title(b): b.config[0] = b"T" * 32768

def m_bulletin_of_other(b): b.actions.append(make_file("out/MONO.BBS", mode=0o644)); b.owners.append("out/MONO.BBS")
def m_writable_bulletin_of_other(b): b.actions.append(make_file("out/ANSI.BBS", mode=0o666)); b.owners.append("out/ANSI.BBS")
def m_out_of_other(b): b.owners.append("out")
def m_log_of_other(b): b.owners.append("CALLER.LOG")
def m_config_of_other(b): b.owners.append("quenlark.cfg")
def m_doors_of_other(b): b.owners.append("doors.cfg")
def m_link_of_other(b): b.actions.append(link("MONO.real", "out/MONO.BBS")); b.owners.append("out/MONO.BBS")
def m_logs_folder_of_other(b):
    b.actions.append(lambda f: (os.mkdir(os.path.join(f, "logs")), os.rename(os.path.join(f, "CALLER.LOG"), os.path.join(f, "logs/CALLER.LOG"))) if os.path.exists(os.path.join(f, "CALLER.LOG")) else None)
    b.config[2] = b"logs/CALLER.LOG"
    b.owners.append("logs")

def m_config_ctrl_z(b): b.files["quenlark.cfg"] = lines(*b.config[:3]) + b"\x1a" + lines(*b.config[3:])
def m_doors_cr_cr_lf(b): b.files["doors.cfg"] = lines(*b.doors).replace(b"\r\n", b"\r\r\n", 1)
def m_log_all_nuls(b): b.files["CALLER.LOG"] = b"\0" * 5000
def m_bulletin_trailing_blank(b): b.config[4] = b"out/ANSI.BBS "
def m_title_nul(b): b.config[0] = b"Night\0Owl"
def m_log_ctrl_z_early(b): b.files["CALLER.LOG"] = b"\x1a" + lines(*b.log)
def m_long_log_line(b): b.log.insert(1, b"x" * 300000 + b.doors[0])
def m_doors_only_blank_lines(b): b.files["doors.cfg"] = b"\r\n" * 5

def m_mono_backslash(b): b.config[3] = b"out\\MONO.BBS"
def m_ansi_drive_letter(b): b.config[4] = b"C:\\BBS\\ANSI.BBS"
def m_log_drive_letter(b): b.config[2] = b"C:\\BBS\\CALLER.LOG"
def m_mono_leading_blank(b): b.config[3] = b" out/MONO.BBS"
def m_log_lf_part_way(b):
    half = len(b.log) // 2
    b.files["CALLER.LOG"] = lines(*b.log[:half]) + lf_alone(lines(*b.log[half:]))
def m_log_lf_last_lines(b): b.files["CALLER.LOG"] = lines(*b.log) + lf_alone(lines(*b.log[-2:]))
def m_doors_gap_on_the_left(b): b.doors[2:2] = [b""] + ([] if len(b.doors) > 2 else [b"LATE"])
def m_doors_nuls_only(b): b.files["doors.cfg"] = b"\0" * b.rng.randint(1, 50)
def m_doors_utf16_no_mark(b): b.files["doors.cfg"] = utf16(lines(*b.doors))[2:]
def m_config_utf32(b): b.files["quenlark.cfg"] = lines(*b.config).decode("latin-1").encode("utf-32")
def m_doors_utf16_big_endian(b): b.files["doors.cfg"] = lines(*b.doors).decode("latin-1").encode("utf-16-be")
def m_doors_lf_part_way(b): b.files["doors.cfg"] = lines(*b.doors[:1]) + lf_alone(lines(*b.doors[1:]))
def m_doors_in_capitals(b): b.files["DOORS.CFG"] = lines(*b.doors); b.files["doors.cfg"] = None
def m_log_path_empty(b): b.config[2] = b""
def m_log_folder_missing(b): b.config[2] = b"nologs/CALLER.LOG"
def m_same_bulletin_spelled_apart(b):
    b.actions.append(make_file("out/MONO.BBS"))
    b.config[4] = b"./out/MONO.BBS"

MISTAKES = [  # (function, POSIX only)
    (m_mono_backslash, False), (m_ansi_drive_letter, False), (m_log_drive_letter, False),
    (m_mono_leading_blank, False), (m_log_lf_part_way, False), (m_log_lf_last_lines, False),
    (m_doors_gap_on_the_left, False), (m_doors_nuls_only, False),
    (m_doors_utf16_no_mark, False), (m_config_utf32, False), (m_doors_utf16_big_endian, False),
    (m_doors_lf_part_way, False), (m_doors_in_capitals, True), (m_log_path_empty, False),
    (m_log_folder_missing, False), (m_same_bulletin_spelled_apart, False),
    (m_config_ctrl_z, False), (m_doors_cr_cr_lf, False), (m_log_all_nuls, False),
    (m_bulletin_trailing_blank, False), (m_title_nul, False), (m_log_ctrl_z_early, False),
    (m_long_log_line, False), (m_doors_only_blank_lines, False),
    (m_bulletin_of_other, True), (m_writable_bulletin_of_other, True), (m_out_of_other, True),
    (m_log_of_other, True), (m_config_of_other, True), (m_doors_of_other, True),
    (m_link_of_other, True), (m_logs_folder_of_other, True),
    (m_out_is_a_file, False), (m_trailing_slash, False), (m_log_trailing_blank, False),
    (m_link_loop, True), (m_doors_folder, False), (m_config_cr_only, False),
    (m_log_cr_lf_cr, False), (m_others_write_out, True), (m_others_write_board, True),
    (m_sticky_out, True), (m_others_write_config, True), (m_others_write_log, True),
    (m_bulletin_in_board, False), (m_backslash_path, False), (m_bulletin_mode_200, True),
    (m_bulletin_mode_222, True), (m_log_utf16, False), (m_doors_lf_first_line, False),
    (m_log_lf_late, False), (m_config_bom, False), (m_long_door, False),
    (m_too_long_door, False), (m_too_long_title, False),
    (m_log_missing, False), (m_log_folder, False), (m_log_unreadable, True),
    (m_mono_folder_missing, False), (m_ansi_folder_missing, False),
    (m_mono_read_only, True), (m_ansi_read_only, True), (m_folder_read_only, True),
    (m_mono_names_input, False), (m_ansi_names_log, False), (m_bulletin_folder, False),
    (m_bulletin_empty, False), (m_same_bulletin, False), (m_symlink_bulletin, True),
    (m_dangling_link, True), (m_hard_link, True), (m_link_to_input, True),
    (m_doors_lf, False), (m_log_lf, False), (m_config_lf, False), (m_doors_utf16, False),
    (m_config_utf16, False), (m_config_short, False), (m_config_missing, False),
    (m_doors_missing, False), (m_doors_unreadable, True), (m_doors_empty, False),
    (m_log_empty, False), (m_trailing_blank, False), (m_leading_tab, False),
    (m_one_character, False), (m_duplicate, False), (m_past_100, False),
    (m_line_100_lf, False), (m_blank_doors, False), (m_byte_order_mark, False),
    (m_inside, False), (m_long_title, False), (m_many_doors, False),
    (m_no_log_off, False), (m_ctrl_z_doors, False), (m_nul_in_log, False),
]


def make_board(seed):
    rng = random.Random(seed)
    board = Board(rng)
    usable = [m for m, posix in MISTAKES if not (posix and testlib.WINDOWS)]
    for mistake in rng.sample(usable, rng.randint(1, 3)):
        mistake(board)
        board.mistakes.append(mistake.__name__[2:])
    return board


def run_in(folder, args, unprivileged):
    result = testlib.run_apart(folder, args, unprivileged)
    # The folder's own name, where a message names it, as in the other copy.
    shown = testlib.shown_folder(folder)
    return testlib.Run(result.returncode, result.output.replace(shown, b"BOARD"),
                       result.stderr.replace(shown, b"BOARD"))


def owned_by(top, user):
    for root, dirs, files in os.walk(top):
        for name in dirs + files:
            os.lchown(os.path.join(root, name), user, user)
    os.lchown(top, user, user)


def judge(seed, top, unprivileged):
    """Checks one board; returns a description of the disagreement, or None."""
    board = make_board(seed)
    folders = []
    for copy in ("check", "run"):
        folder = os.path.join(top, "%d-%s" % (seed, copy))
        os.mkdir(folder, 0o755)
        saved = os.umask(0o022)
        try:
            make_board(seed).write(folder)
        finally:
            os.umask(saved)
        if unprivileged and os.geteuid() == 0:
            # The board user's own files, as a sysop's are.
            owned_by(folder, testlib.NOBODY)
        # Some files of another user: nobody's for root, root's for nobody.
        other = 0 if unprivileged else testlib.NOBODY
        if os.geteuid() == 0:
            for name in board.owners:
                if os.path.lexists(os.path.join(folder, name)):
                    os.lchown(os.path.join(folder, name), other, other)
        folders.append(folder)
    check = run_in(folders[0], ["--check"], unprivileged)
    run = run_in(folders[1], [], unprivileged)
    problems = []
    rows = check.output.replace(b"\r\n", b"\n").split(b"\n")
    clean_run = run.returncode == 0 and run.stderr == b""
    if (check.returncode == 0) != clean_run:
        problems.append("check exit %d, run exit %d with %r on its error stream"
                        % (check.returncode, run.returncode, run.stderr))
    # A run's warning names the board folder after its text; the check's
    # finding is the text alone.
    run_lines = [line.removesuffix(b" (in BOARD)")
                 for line in run.stderr.replace(b"\r\n", b"\n").split(b"\n")]
    for line in run_lines:
        if line.startswith(b"quenlark: warning: "):
            if b"finding: " + line[len(b"quenlark: warning: "):] not in rows:
                problems.append("the run's %r is no finding of the check" % line)
        elif line.startswith(b"quenlark: "):
            # The first failure of the check is the one the run stops with.
            first = next((row for row in rows if row.startswith(b"failure: ")), None)
            if first != b"failure: " + line[len(b"quenlark: "):]:
                problems.append("the run stopped with %r, the check's first failure is %r"
                                % (line, first))
    if run.returncode == 0:
        # A finished run: the check's findings are the run's warnings, no more.
        warnings = sorted(line[len(b"quenlark: warning: "):] for line in run_lines if line)
        findings = sorted(row[len(b"finding: "):] for row in rows
                          if row.startswith(b"finding: "))
        if warnings != findings:
            problems.append("the run warned of %r, the check found %r" % (warnings, findings))
    if run.returncode == 1 and not any(
            line.startswith(b"quenlark: ") and not line.startswith(b"quenlark: warning: ")
            for line in run.stderr.split(b"\n")):
        problems.append("the run failed without its message on the error stream")
    if not problems:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
        return ("failed" if run.returncode != 0 else "warned" if run.stderr else "clean", None)
    return "disagree", ("seed %d (QUENLARK_PROPERTY_SEED=%d QUENLARK_PROPERTY_BOARDS=1), mistakes %s:\n  %s"
            "\n  check output:\n%s\n  run stderr: %r"
            % (seed, seed, board.mistakes, "\n  ".join(problems),
               check.output.decode(errors="replace"), run.stderr))


class CheckForetellsTheRun(unittest.TestCase):

    def boards(self, unprivileged):
        top = tempfile.mkdtemp(prefix="quenlark-prop-")
        os.chmod(top, 0o755)
        self.addCleanup(self.remove, top)
        seeds = range(FIRST_SEED, FIRST_SEED + BOARDS)
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(lambda seed: judge(seed, top, unprivileged), seeds))
        failures = [text for _, text in results if text]
        outcomes = {kind: sum(1 for k, _ in results if k == kind)
                    for kind in ("failed", "warned", "clean", "disagree")}
        # The spread of outcomes shows that the boards try both sides.
        print("\n%d boards from seed %d as %s: %s" % (
            BOARDS, FIRST_SEED, "nobody" if unprivileged and os.geteuid() == 0 else
            "this user", ", ".join("%d %s" % (n, k) for k, n in outcomes.items())),
            file=sys.stderr)
        self.assertGreater(outcomes["clean"], 0, "no board ran clean")
        self.assertGreater(outcomes["failed"] + outcomes["warned"], 0, "no board went wrong")
        self.assertFalse(failures, "\n\n".join(failures[:5]))

    @staticmethod
    def remove(top):
        # Folders a mistake left without rights are opened up first.
        for root, dirs, files in os.walk(top):
            for name in dirs:
                try:
                    os.chmod(os.path.join(root, name), 0o755)
                except OSError:
                    pass
        shutil.rmtree(top, ignore_errors=True)

    def test_as_this_user(self):
        self.boards(unprivileged=False)

    @testlib.not_on_windows("another user (setpriv) is POSIX")
    def test_as_nobody(self):
        if os.geteuid() != 0:
            self.skipTest("already a user without rights")
        reason = testlib.UnprivilegedProgram.prepare(type(self))
        if reason:
            self.skipTest(reason)
        self.boards(unprivileged=True)


if __name__ == "__main__":
    sys.exit(testlib.main("check_property_test"))
