#!/usr/bin/env python3
"""Checks the traces of headless autoplay runs (tsubaro --trace):

- each scored ordinary action earns its own base points plus the time bonus,
- no dealt action has two results, and every success is scored,
- the first samurai of every run, replays included, gets the first stage's block chance.

    for s in $(seq 1 30); do
      build/release/app/tsubaro --headless --autoplay human --seed $s --runs 8 --frames 0 \
          --trace /tmp/traces/s$s.jsonl --data-dir /tmp/traces/d$s
    done
    tools/traces/check_autoplay.py /tmp/traces/s*.jsonl

Prints each problem, then a summary line; exits 1 when there is any problem.
"""
import json
import math
import os
import struct
import sys

BASE = {"Tap": 1, "TapDouble": 1, "Up": 2, "Down": 2, "Left": 2, "Right": 2,
        "UpLeft": 3, "DownLeft": 3, "UpRight": 3, "DownRight": 3}
SCHEDULE = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "schedule",
                        "time_scale_changes.json")


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def bonus(bar):
    # The game rounds 15 x bar up in single precision.
    return math.ceil(f32(15.0 * f32(bar)))


def main(paths):
    with open(SCHEDULE) as f:
        first_chance = json.load(f)["m_changes"][0]["m_blockProbability"]
    problems = runs = scored = 0

    def problem(path, what, *events):
        nonlocal problems
        problems += 1
        print(path, what, *events)

    for path in paths:
        deal, results, last, first, result, expect = None, 0, False, True, None, None
        for line in open(path):
            e = json.loads(line)
            ev = e["ev"]
            if expect and ev != "score":
                problem(path, "a success without its score", expect)
            expect = None
            if ev == "deal":
                deal, results = e["action"], 0
            elif ev == "result":
                results += 1
                if results > 1:
                    problem(path, "a second result for one dealt action", e)
                result = e
                if e["success"]:
                    expect = e
                else:
                    last = False  # a failure ends the last-turn state at once
            elif ev == "score":
                scored += 1
                if last:
                    continue
                if deal not in BASE or result["action"] != deal:
                    problem(path, "scored, but not as the action dealt", deal, result, e)
                elif e["inc"] != BASE[deal] + max(0, bonus(result["bar"])):
                    problem(path, "wrong points for " + deal, result, e)
            elif ev == "turn":
                last = e["last"]
            elif ev == "samurai" and e["what"] in ("die", "block") and first:
                first = False
                if abs(e.get("block", float("nan")) - first_chance) > 1e-6:
                    problem(path, "the run's first samurai has another chance", e)
            elif ev == "gameover":
                runs += 1
                deal, last, first = None, False, True
    print(f"runs {runs}, scored actions {scored}, problems {problems}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
