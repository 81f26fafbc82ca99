#!/usr/bin/env python3
"""Writes the example board's CALLER.LOG: nine made-up days of calls.

Seeded, so the same log comes out every time:
    python3 examples/make_caller_log.py [OUTPUT]   (default: board/CALLER.LOG)
Lines end with CR LF, as the board software writes them. Only the
"Executed door:" lines name a door, so each door's use count is the number of
times it was run; the counts are printed at the end.
"""

import os
import random
import sys

SEED = 1994
FIRST_DAY = 1  # 12-01-94
LAST_DAY = 9   # 12-09-94

# The door list's texts, in doors.cfg order, with the batch files that start
# them and how often callers pick them.
DOORS = [
    ("MESST", [r"C:\WELKAN\MESST.BAT", r"D:\WELKAN\MESST.BAT"], 5),
    ("TW2002", [r"C:\DOORS\TW2002\TW2002.BAT"], 9),
    ("LORD", [r"C:\DOORS\LORD\START.BAT"], 12),
    ("BRE", [r"C:\DOORS\BRE\BRE.BAT"], 6),
    ("USURPER", [r"D:\GAMES\USURPER\USURPER.BAT"], 4),
    ("YANKEE", [r"D:\GAMES\YANKEE\YT.BAT"], 3),
    ("FOOTBALL", [r"D:\GAMES\FOOTBALL\FB.BAT"], 2),
    ("CHECKERS", [r"C:\DOORS\CHECKERS.BAT"], 3),
    ("HANGMAN", [r"C:\DOORS\HANGMAN.BAT"], 4),
    ("CHESS", [r"C:\DOORS\CHESS\CHESS.BAT"], 2),
    ("BLACKJCK", [r"C:\DOORS\BLACKJCK.BAT"], 3),
    ("TRIVIA", [r"D:\GAMES\TRIVIA\TRIVIA.BAT"], 1),
]

CALLERS = [
    ("Mary Kettle", "Astoria, OR"), ("Dan Oakes", "Seaside, OR"),
    ("Rita Vance", "Longview, WA"), ("Tom Quill", "Ilwaco, WA"),
    ("Ned Farrow", "Warrenton, OR"), ("Ada Pell", "Cannon Beach, OR"),
    ("Gus Brandt", "Kelso, WA"), ("Lena Shore", "Tillamook, OR"),
    ("Walt Hughes", "Naselle, WA"), ("Ivy Marsh", "Gearhart, OR"),
    ("Cal Dunmore", "Raymond, WA"), ("Pearl Nye", "Knappa, OR"),
    ("Otis Crane", "Cathlamet, WA"), ("June Alder", "Svensen, OR"),
]

SPEEDS = ["2400", "9600/ARQ", "14400/ARQ/V42BIS", "14400/ARQ/V42BIS",
          "28800/ARQ/V34", "28800/ARQ/V34"]
AREAS = ["Harbor Talk", "Local Chatter", "Ham Radio", "Fishing Reports",
         "Games Talk", "Sysop Notes"]
FILES = ["TIDES94.ZIP", "PKZ204G.EXE", "QMODEM.ZIP", "SHIPLOG.ZIP",
         "WEATHER.ZIP", "ANSIART.ZIP", "MODEMFAQ.TXT", "RIVERMAP.GIF",
         "DOSUTIL.ZIP", "XMAS94.ZIP"]


def stamp(day, minute):
    return "12-%02d-94  %02d:%02d" % (day, minute // 60, minute % 60)


def one_call(rng, day, minute, call_number, lines):
    name, city = rng.choice(CALLERS)
    node = rng.choice([1, 1, 2])
    lines.append("-" * 60)
    lines.append("  Node %d: CONNECT %s at %s" % (node, rng.choice(SPEEDS), stamp(day, minute)))
    lines.append("  %s from %s logged on at %s (call %d)"
                 % (name, city, stamp(day, minute), call_number))
    runs = []
    for _ in range(rng.randint(2, 6)):
        minute += rng.randint(1, 9)
        what = rng.random()
        if what < 0.45:
            door, batches, _ = rng.choices(DOORS, weights=[d[2] for d in DOORS])[0]
            lines.append("  Executed door: " + rng.choice(batches))
            assert [d[0] for d in DOORS if d[0] in lines[-1]] == [door], lines[-1]
            runs.append(door)
            minute += rng.randint(4, 25)
            lines.append("  Returned to board at %02d:%02d" % (minute // 60, minute % 60))
        elif what < 0.65:
            count = rng.randint(1, 40)
            lines.append("  Read %d message%s in %s"
                         % (count, "" if count == 1 else "s", rng.choice(AREAS)))
        elif what < 0.75:
            lines.append("  Posted a message in " + rng.choice(AREAS))
        elif what < 0.9:
            size = rng.randint(4000, 400000)
            lines.append("  Downloaded %s (%d bytes, %d cps)"
                         % (rng.choice(FILES), size, rng.randint(200, 3300)))
        else:
            lines.append("  Uploaded %s (%d bytes)" % (rng.choice(FILES), rng.randint(2000, 90000)))
    minute += rng.randint(1, 5)
    if rng.random() < 0.08:
        lines.append("  Carrier lost at " + stamp(day, minute))
    else:
        lines.append("  %s logged off at %s" % (name, stamp(day, minute)))
    return runs


def make_log():
    rng = random.Random(SEED)
    lines = ["Harbor Light BBS - caller log started " + stamp(FIRST_DAY, 0)]
    counts = {door: 0 for door, _, _ in DOORS}
    call_number = 1041
    for day in range(FIRST_DAY, LAST_DAY + 1):
        if day > FIRST_DAY:
            lines.append("  Nightly event QUENLARK ran at " + stamp(day, 3 * 60))
        starts = sorted(rng.sample(range(7 * 60, 19 * 60, 30), rng.randint(4, 6)))
        for start in starts:
            for door in one_call(rng, day, start + rng.randint(0, 20), call_number, lines):
                counts[door] += 1
            call_number += 1
    # Only the door lines may name a door, so the counts above are the truth.
    for line in lines:
        if "Executed door: " not in line:
            assert not any(door in line for door in counts), line
    return lines, counts


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "board", "CALLER.LOG")
    lines, counts = make_log()
    with open(target, "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("ascii"))
    print("%s: %d lines" % (target, len(lines)))
    for door, count in counts.items():
        print("  %-10s %d" % (door, count))


if __name__ == "__main__":
    main()
