#!/usr/bin/env python3
"""The texts' commands, run as written: the crontab lines of README.md and of
the manual page (the same two lines in both), in cron's own environment
(env -i, cron's PATH) against both install layouts, /usr/bin as the package
installs and /usr/local/bin as `cmake --install` does, each installed into a
folder of its own with DESTDIR and the crontab's absolute paths taken there;
and the commands that try the example board and check a board.

Usage: docs_test.py PATH_TO_QUENLARK [TestClass[.test_name] ...]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
import testlib  # noqa: E402
from testlib import config, lines  # noqa: E402

ROOT = os.path.dirname(testlib.HERE)
CRON_PATH = "/usr/bin:/bin"  # the PATH cron gives a job


def read_text(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def code_blocks(markdown):
    """The fenced code blocks of a Markdown text, each as its lines."""
    return [block.split("\n") for block in
            re.findall(r"^ *```[a-z]*\n(.*?)\n *```", markdown, re.S | re.M)]


def crontabs_of_readme():
    """Each code block of README.md that is crontab lines (a time field first)."""
    found = []
    for block in code_blocks(read_text("README.md")):
        block = [line.strip() for line in block if line.strip()]
        if any(re.match(r"[0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ ", line) for line in block):
            found.append(block)
    return found


def crontab_of_manual():
    """The crontab lines of the manual's EXAMPLES, as man shows them."""
    page = read_text("man", "quenlark.1")
    examples = page[page.index(".SH EXAMPLES"):]
    found = []
    for block in re.findall(r"^\.nf\n(.*?)\n\.fi", examples, re.S | re.M):
        block = [line.replace("\\-", "-").replace("\\e", "\\") for line in block.split("\n")]
        if any(re.match(r"[0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ ", line) for line in block):
            found.append(block)
    return found


def install(build, destination, prefix):
    """`cmake --install` of the build into `destination` with `prefix`."""
    env = dict(os.environ, DESTDIR=destination)
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def run_crontab(crontab, destination, board, home):
    """The crontab's job as cron runs it: /bin/sh -c with nothing but the
    crontab's variables and cron's own (HOME, LOGNAME, SHELL, PATH), every
    absolute folder of its PATH line taken inside `destination`, and the
    board folder /srv/bbs standing for `board`."""
    env = {"HOME": home, "LOGNAME": "bbs", "SHELL": "/bin/sh", "PATH": CRON_PATH}
    job = None
    for line in crontab:
        variable = re.match(r"([A-Z_]+)=(.*)", line)
        if variable:
            env[variable.group(1)] = variable.group(2)
        else:
            job = line.split(None, 5)[5]
    env["PATH"] = ":".join(destination + folder for folder in env["PATH"].split(":"))
    job = job.replace("/srv/bbs", board)
    return subprocess.run(["env", "-i"] + ["%s=%s" % item for item in env.items()]
                          + ["/bin/sh", "-c", job], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=testlib.GUARD_SECONDS)


@testlib.not_on_windows("crontabs and the Linux install layouts")
class CronLine(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        build = os.path.dirname(testlib.PROGRAM)
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            raise unittest.SkipTest("the program is not in a CMake build folder")
        if os.path.basename(testlib.PROGRAM) != "quenlark":
            # A cross build run through an emulator: the installed program
            # would not run by itself.
            raise unittest.SkipTest("a cross-built program, run through an emulator")
        cls.top = tempfile.mkdtemp(prefix="quenlark-docs-")
        cls.layouts = {}
        for name, prefix in (("the package's /usr", "/usr"),
                             ("cmake --install's /usr/local", "/usr/local")):
            destination = os.path.join(cls.top, prefix.strip("/").replace("/", "-"))
            install(build, destination, prefix)
            cls.layouts[name] = (destination, prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, True)

    def test_one_crontab_in_the_readme_and_the_manual(self):
        readme, manual = crontabs_of_readme(), crontab_of_manual()
        self.assertEqual(len(readme), 2, readme)
        self.assertEqual(len(manual), 1, manual)
        self.assertEqual(readme[0], readme[1])
        self.assertEqual(readme[0], manual[0])
        self.assertEqual(readme[0], ["PATH=/usr/local/bin:/usr/bin:/bin",
                                     "15 4 * * * quenlark --quiet /srv/bbs"])

    def board(self, log=True):
        board = testlib.Board(self, prefix="quenlark-docs-")
        board.configure()
        board.set_doors([b"CHESS", b"TW2002"])
        if log:
            board.write("CALLER.LOG", lines(b"Executed door: CHESS.BAT",
                                            b"Ann Lee logged off at 12-10-94  09:01"))
        return board

    def test_the_crontab_runs_with_either_install(self):
        crontab = crontabs_of_readme()[0]
        home = tempfile.mkdtemp(prefix="quenlark-docs-home-")
        self.addCleanup(shutil.rmtree, home, True)
        for name, (destination, prefix) in self.layouts.items():
            with self.subTest(name):
                self.assertTrue(os.path.exists(destination + prefix + "/bin/quenlark"))
                # A good night: nothing at all, so cron mails nothing.
                board = self.board()
                result = run_crontab(crontab, destination, board.dir, home)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, b"", b""), result)
                self.assertTrue(os.path.exists(board.path("MONO.BBS")))
                # A bad one: the failure on standard error, which cron mails.
                board = self.board(log=False)
                result = run_crontab(crontab, destination, board.dir, home)
                self.assertEqual((result.returncode, result.stdout), (1, b""), result)
                self.assertEqual(result.stderr, b"quenlark: " + testlib.located(
                    board, b"File not found (reading CALLER.LOG)", 3) + b"\n")

    def test_without_the_path_line_cron_finds_only_the_package(self):
        # Why the PATH line is there: cron's own PATH has no /usr/local/bin.
        crontab = [line for line in crontabs_of_readme()[0] if not line.startswith("PATH=")]
        home = tempfile.mkdtemp(prefix="quenlark-docs-home-")
        self.addCleanup(shutil.rmtree, home, True)
        for name, (destination, prefix) in self.layouts.items():
            with self.subTest(name):
                board = self.board()
                result = run_crontab(crontab, destination, board.dir, home)
                self.assertEqual(result.returncode, 0 if prefix == "/usr" else 127, result)

    def test_trying_the_example_board(self):
        # docs/install.md's "Trying it", as written but for the install's
        # folder and the home folder.
        install_md = read_text("docs", "install.md")
        block = next(b for b in code_blocks(install_md)
                     if any("examples/board ~/board" in line for line in b))
        commands = [line.split("#")[0].strip() for line in block if line.strip()]
        self.assertEqual(commands, ["cp -r /usr/share/doc/quenlark/examples/board ~/board",
                                    "cd ~/board && quenlark", "ls out/"])
        for name, (destination, prefix) in self.layouts.items():
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="quenlark-docs-home-")
                self.addCleanup(shutil.rmtree, home, True)
                script = " && ".join(commands).replace(
                    "/usr/share", destination + prefix + "/share")
                env = {"HOME": home, "PATH": destination + prefix + "/bin:" + CRON_PATH}
                result = subprocess.run(["env", "-i"] + ["%s=%s" % i for i in env.items()]
                                        + ["/bin/sh", "-c", script],
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=testlib.GUARD_SECONDS)
                self.assertEqual(result.returncode, 0, result)
                self.assertEqual(result.stdout.split(b"\n")[-4:],
                                 [b"DOORANSI.BBS", b"DOORMONO.BBS", b"README.txt", b""])


# Words and marks that have no place in a text for a Windows sysop: Unix
# tools, paths and signals, Markdown left over, and files the zip lacks.
UNIX_ONLY = [r"\bcron", r"apt-get", r"\bumask\b", r"SIGTERM", r"/usr/", r"/srv/", r"runuser",
             r"systemd", r"\btmux\b", r"\bchmod\b", r"unix2dos", r"\broot\b", r"\bLinux\b",
             r"\bsudo\b", r"/dev/", r"\.md\b", r"docs/", r"man quenlark", "`", r"\]\(",
             r"<!--", r"-->", r"\*\*"]


def unix_words(text):
    return [(number, line) for number, line in enumerate(text.split("\r\n"), start=1)
            if any(re.search(word, line) for word in UNIX_ONLY)]


class WindowsTexts(unittest.TestCase):
    """The zip's README.txt and MANUAL.txt, made as the Windows build makes
    them, read as a Windows sysop reads them."""

    def test_readme_txt(self):
        with tempfile.TemporaryDirectory(prefix="quenlark-docs-") as folder:
            out = os.path.join(folder, "README.txt")
            subprocess.run([sys.executable, os.path.join(ROOT, "packaging", "readme_text.py"),
                            out, os.path.join(ROOT, "README.md"),
                            os.path.join(ROOT, "docs", "install.md"), "1.0.0"], check=True)
            text = open(out, encoding="utf-8", newline="").read()
        self.assertEqual(unix_words(text), [])
        self.assertNotIn("\n", text.replace("\r\n", ""))
        for words in ("quenlark --quiet 2>>QUENLARK.ERR", "attrib -r", "C:\\BBS"):
            self.assertIn(words, text)
        # One batch file, each night's entry in QUENLARK.ERR dated before the run.
        self.assertEqual(text.count("@echo off"), 1, "batch examples")
        batch = text[text.index("@echo off"):]
        self.assertLess(batch.index("echo %DATE% %TIME% >> QUENLARK.ERR"),
                        batch.index("quenlark --quiet 2>>QUENLARK.ERR"))
        # Nothing of the source tree, and a section named as one.
        self.assertNotIn("make_caller_log", text)
        self.assertNotRegex(text, r"\r\n\([A-Z][a-z ]+\)\.")
        self.assertIn('(see "The command line")', text)

    def test_the_batch_files_date_each_night(self):
        # Every batch example writes the date into QUENLARK.ERR before the run.
        for name in ("README.md", os.path.join("man", "quenlark.1")):
            with self.subTest(name):
                text = read_text(name).replace("\\-", "-")
                self.assertIn("echo %DATE% %TIME% >> QUENLARK.ERR\n"
                              "rem --quiet: never a key wait; what went wrong, appended to "
                              "QUENLARK.ERR.\nquenlark --quiet 2>>QUENLARK.ERR"
                              if name == "README.md" else
                              "echo %DATE% %TIME% >> QUENLARK.ERR\nquenlark --quiet "
                              "2>>QUENLARK.ERR", text)

    def test_the_set_up_commands_upgrade_nothing_essential(self):
        # Naming an essential package such as libc-bin in apt-get install
        # upgrades the C library of a machine that has it.
        for line in read_text("README.md").split("\n"):
            if "apt-get install" in line:
                self.assertNotIn("libc-bin", line)

    def test_manual_txt(self):
        if shutil.which("groff") is None:
            self.skipTest("no groff to render the manual")
        with tempfile.TemporaryDirectory(prefix="quenlark-docs-") as folder:
            out = os.path.join(folder, "MANUAL.txt")
            subprocess.run(["cmake", "-DQUENLARK_MANUAL_SOURCE=" + os.path.join(
                ROOT, "man", "quenlark.1"), "-DQUENLARK_MANUAL_OUTPUT=" + os.path.join(
                folder, "quenlark.1"), "-DQUENLARK_EXAMPLE_BOARD=examples/board",
                "-DQUENLARK_MANUAL_SYSTEM=windows", "-DQUENLARK_MANUAL_TEXT=" + out, "-P",
                os.path.join(ROOT, "cmake", "manual_page.cmake")], check=True,
                stdout=subprocess.DEVNULL)
            text = open(out, encoding="utf-8", newline="").read()
        self.assertEqual(unix_words(text), [])
        for words in ("quenlark --quiet 2>>QUENLARK.ERR", "C:\\BBS", "README.txt"):
            self.assertIn(words, text)


class CheckCommand(unittest.TestCase):

    def test_the_readmes_check_commands(self):
        readme = read_text("README.md")
        self.assertIn("`quenlark --check /srv/bbs`", readme)
        board = testlib.Board(self, prefix="quenlark-docs-")
        board.configure()
        board.set_doors([b"CHESS"])
        board.write("CALLER.LOG", lines(b"Ann Lee logged off at 12-10-94  09:01"))
        result = testlib.run(board, args=["--check", board.dir], cwd=tempfile.gettempdir())
        self.assertEqual(result.returncode, 0, result)
        result = testlib.run(board, args=["--quiet", board.dir], cwd=tempfile.gettempdir())
        self.assertEqual(result, testlib.Run(0, b"", b""))


if __name__ == "__main__":
    sys.exit(testlib.main("docs_test"))
