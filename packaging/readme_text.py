#!/usr/bin/env python3
"""Writes README.txt for the Windows zip: the sysop's sections of README.md and
of docs/install.md as plain text with CR LF line ends.

    readme_text.py OUTPUT README.md docs/install.md VERSION

Markdown is taken apart line by line: headings are underlined, code blocks
indented, tables laid out in columns (or as a list when too wide for 79
columns), links and inline markup reduced to their text, pictures dropped.
A section named below that is missing stops the build, so a renamed heading
cannot silently empty the readme.
"""

import re
import sys

WIDTH = 79

# (file index, heading, required).
SECTIONS = [
    (1, "Installing it on the board's PC", True),
    (0, "Setting up your own board", True),
    (0, "The two setting files", True),
    (0, "The caller log", True),
    (0, "Usage texts", True),
    (0, "The command line", False),
    (0, "Messages and exit status", True),
    (0, "Running it from the nightly event", True),
]


def split_sections(text):
    """Maps each heading's text to (level, the lines up to the next heading of
    the same or a higher level)."""
    lines = text.split("\n")
    sections = {}
    in_fence = False
    heads = []
    for index, line in enumerate(lines):
        if line.lstrip().startswith("```"):
            in_fence = not in_fence
        if in_fence:
            continue
        match = re.match(r"(#+) (.*)", line)
        if match:
            heads.append((index, len(match.group(1)), match.group(2).strip()))
    for number, (start, level, title) in enumerate(heads):
        end = len(lines)
        for later, later_level, _ in heads[number + 1 :]:
            if later_level <= level:
                end = later
                break
        sections[title] = (level, lines[start + 1 : end])
    return sections


def code_span(match):
    # A span with a blank in it is a quoted text; a name stands bare.
    code = match.group(1)
    return f'"{code}"' if " " in code else code


# A path of the Unix examples as a Windows sysop writes it.
WINDOWS_PATHS = [
    ("/srv/bbs", "C:\\BBS"),
    ("logs/CALLERS.LOG", "logs\\CALLERS.LOG"),
    ("out/DOORMONO.BBS", "out\\DOORMONO.BBS"),
    ("out/DOORANSI.BBS", "out\\DOORANSI.BBS"),
]


def inline(text):
    # Text for Unix alone, marked in the Markdown, is left out; text for
    # Windows alone stands in a comment there.
    text = re.sub(r"<!-- unix -->.*?<!-- /unix -->", "", text)
    text = re.sub(r"<!-- windows: (.*?) -->", r"\1", text)
    for unix, windows in WINDOWS_PATHS:
        text = text.replace(unix, windows)
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", text)
    # A link to a section names it as a section of this readme.
    text = re.sub(r"\(\[([^\]]*)\]\([^)]*#[^)]*\)\)", r'(see "\1")', text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*#[^)]*\)", r'"\1"', text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    text = re.sub(r"`([^`]*)`", code_span, text)
    # The example board as this folder holds it.
    return text.replace("examples/board/", "examples\\board\\")


# Subsections about Unix alone, left out with everything under them.
UNIX_ONLY_HEADINGS = {"Running as root"}


def drop_unix_only(lines):
    """Leaves out the lines between "<!-- unix -->" and "<!-- /unix -->" lines
    (and "<!-- source -->" ones: about files of the source, not of the zip),
    a paragraph that begins "From cron" and the code block after it, and the
    subsections of UNIX_ONLY_HEADINGS."""
    out, index = [], 0
    while index < len(lines):
        marker = lines[index].strip()
        if marker in ("<!-- unix -->", "<!-- source -->"):
            end = marker.replace("<!-- ", "<!-- /")
            while index < len(lines) and lines[index].strip() != end:
                index += 1
            index += 1
            continue
        heading = re.match(r"(#+) (.*)", lines[index])
        if heading and heading.group(2).strip() in UNIX_ONLY_HEADINGS:
            level = len(heading.group(1))
            index += 1
            while index < len(lines):
                later = re.match(r"(#+) ", lines[index])
                if later and len(later.group(1)) <= level:
                    break
                index += 1
            continue
        if lines[index].startswith("From cron"):
            index += 1
            while index < len(lines) and not lines[index].lstrip().startswith("```"):
                index += 1
            index += 1
            while index < len(lines) and not lines[index].lstrip().startswith("```"):
                index += 1
            index += 1
            continue
        out.append(lines[index])
        index += 1
    return out


# Table rows about Unix alone, by their first cell: SIGTERM and the root rule.
UNIX_ONLY_ROWS = {"143", "Refused to run as root: ...", "*Terminated*"}


def table_rows(block):
    rows = []
    for line in block:
        cells = [inline(cell.strip()) for cell in line.strip().strip("|").split("|")]
        if all(re.fullmatch(r":?-+:?", cell) for cell in cells):
            continue
        if cells[0] in UNIX_ONLY_ROWS:
            continue
        rows.append(cells)
    return rows


def render_table(block):
    rows = table_rows(block)
    count = max(len(row) for row in rows)
    rows = [row + [""] * (count - len(row)) for row in rows]
    widths = [max(len(row[i]) for row in rows) for i in range(count)]
    if sum(widths) + 2 * (count - 1) <= WIDTH:
        out = []
        for number, row in enumerate(rows):
            out.append("  ".join(c.ljust(w) for c, w in zip(row, widths)).rstrip())
            if number == 0:
                out.append("  ".join("-" * w for w in widths))
        return out
    # Too wide: each row as its first cell, the others indented below it.
    out = []
    for row in rows[1:]:
        out.append(row[0])
        for cell in row[1:]:
            if cell:
                out.extend(wrap(cell, "    "))
    return out


def wrap(text, indent):
    out, line = [], indent
    for word in text.split():
        if line.strip() and len(line) + 1 + len(word) > WIDTH:
            out.append(line)
            line = indent + word
        else:
            line = line + (" " if line.strip() else "") + word
    out.append(line)
    return out


def render(lines, level_shift):
    out = []
    index = 0
    while index < len(lines):
        line = lines[index]
        stripped = line.lstrip()
        if stripped.startswith("```"):
            indent = line[: len(line) - len(stripped)]
            index += 1
            while index < len(lines) and not lines[index].lstrip().startswith("```"):
                code = lines[index]
                out.append((indent + "    " + code[len(indent) :]).rstrip())
                index += 1
            index += 1
            continue
        if stripped.startswith("|"):
            block = []
            while index < len(lines) and lines[index].lstrip().startswith("|"):
                block.append(lines[index])
                index += 1
            out.extend(render_table(block))
            continue
        heading = re.match(r"(#+) (.*)", line)
        if heading:
            title = inline(heading.group(2).strip())
            rule = "=" if len(heading.group(1)) - level_shift <= 2 else "-"
            out.extend([title, rule * len(title)])
        elif re.fullmatch(r"\s*!\[[^\]]*\]\([^)]*\)\s*", line):
            pass
        else:
            out.append(inline(line).rstrip())
        index += 1
    return out


def squeeze(lines):
    """At most one empty line in a row, none at either end."""
    out = []
    for line in lines:
        if line or (out and out[-1]):
            out.append(line)
    while out and not out[-1]:
        out.pop()
    return out


def main():
    output, readme, install, version = sys.argv[1:5]
    sources = [
        split_sections(open(path, encoding="utf-8").read()) for path in (readme, install)
    ]
    intro = open(readme, encoding="utf-8").read().split("\n## ", 1)[0].split("\n")[1:]
    title = f"Quenlark {version} for Windows"
    lines = [title, "=" * len(title), ""]
    lines += render(intro, 0)
    lines += [
        "",
        "This folder holds quenlark.exe, this readme, the licence (LICENSE.txt),",
        "the manual (MANUAL.txt) and an example board in examples\\board\\. To try",
        "it, copy the example board and the program to a folder of their own and",
        "run it there, in a Command Prompt opened in this folder:",
        "",
        "    xcopy /e /i examples\\board C:\\board",
        "    copy quenlark.exe C:\\board",
        "    cd /d C:\\board",
        "    quenlark",
        "",
        "The bulletins land in C:\\board\\out\\: DOORMONO.BBS and DOORANSI.BBS.",
    ]
    for source, heading, required in SECTIONS:
        if heading not in sources[source]:
            if required:
                sys.exit(f"readme_text.py: no section '{heading}'")
            continue
        level, body = sources[source][heading]
        lines += ["", ""]
        lines += render([f"## {heading}"] + drop_unix_only(body), level - 2)
    text = "\r\n".join(squeeze(lines)) + "\r\n"
    with open(output, "w", encoding="utf-8", newline="") as out:
        out.write(text)


if __name__ == "__main__":
    main()
