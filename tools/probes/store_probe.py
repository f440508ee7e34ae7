#!/usr/bin/env python3
"""Probes the local score table against kills and concurrent instances.

kill  : N times, reset the table to zeros (so every run with a point enters it), start one
        headless autoplay instance and kill -9 it at a random moment; then check that every
        score the game acknowledged ("Local scores: S stored at rank R" in its log) is in the
        table and that the store passes SQLite's integrity check.
three : N trials, three instances started together on one fresh data directory; once all have
        ended, every acknowledged score is in the table and every run that scored was
        acknowledged.

--ack summary counts a run's summary line as its acknowledgement instead (the summary comes
after the game-over screen has registered the run), for builds that write no such log line.

usage: store_probe.py BINARY kill|three [COUNT] [--seed S] [--ack log|summary]
"""
import os
import random
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

ACK = re.compile(r"Local scores: (\d+) stored at rank (\d+)")
RUN = re.compile(r"^run \d+: score (\d+)", re.M)
GAME = ["--headless", "--autoplay", "human", "--max-turns", "4"]


# Runs per killed instance: up to ten scores, so that every one of them enters the table.
KILL_RUNS = 8


def start(binary, data_dir, log, seed, runs=3):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    return subprocess.Popen([binary, *GAME, "--runs", str(runs), "--seed", str(seed),
                             "--data-dir", data_dir,
                             "--log-file", log], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=env, text=True)


ACK_BY = "log"


def acknowledged(log, output=""):
    if ACK_BY == "summary":
        return [int(x) for x in RUN.findall(output) if int(x) > 0]
    try:
        with open(log, errors="replace") as f:
            return [int(m.group(1)) for m in ACK.finditer(f.read())]
    except FileNotFoundError:
        return []


def table(db):
    """(scores rank 1..10, integrity text); scores is None when the table is not whole."""
    con = sqlite3.connect(db, timeout=5)
    try:
        integrity = con.execute("PRAGMA integrity_check").fetchone()[0]
        rows = dict(con.execute("SELECT key, value FROM settings WHERE key LIKE 'LocalScore_%'"))
    finally:
        con.close()
    scores = []
    for n in range(1, 11):
        value = rows.get(f"LocalScore_{n}")
        if value is None or not re.fullmatch(r"-?\d+:.*", value):
            return None, integrity
        scores.append(int(value.split(":", 1)[0]))
    if scores != sorted(scores, reverse=True):
        return None, integrity
    return scores, integrity


def missing(acked, scores):
    left = list(scores)
    out = []
    for s in acked:
        if s in left:
            left.remove(s)
        else:
            out.append(s)
    return out


def reset(db):
    con = sqlite3.connect(db, timeout=5)
    with con:
        for n in range(1, 11):
            con.execute("INSERT INTO settings(key, kind, value) VALUES(?, 2, '0:') "
                        "ON CONFLICT(key) DO UPDATE SET kind = 2, value = '0:'",
                        (f"LocalScore_{n}",))
    con.close()


def kill_loop(binary, count, rng):
    work = tempfile.mkdtemp(prefix="tsubaro-kill-")
    data = os.path.join(work, "data")
    db = os.path.join(data, "settings.db")
    # One whole run sets the table up and measures how long an instance lives.
    log = os.path.join(work, "first.log")
    began = time.monotonic()
    p = start(binary, data, log, 1, KILL_RUNS)
    p.communicate()
    lifetime = time.monotonic() - began
    lost = integrity_failures = broken_tables = acked_total = kills_after_ack = alive = 0
    for i in range(count):
        reset(db)
        log = os.path.join(work, f"run{i}.log")
        p = start(binary, data, log, 1000 + i, KILL_RUNS)
        time.sleep(rng.uniform(0, lifetime))
        killed = p.poll() is None
        if killed:
            p.send_signal(signal.SIGKILL)
            alive += 1
        output = p.communicate()[0]
        acked = acknowledged(log, output)
        acked_total += len(acked)
        kills_after_ack += killed and bool(acked)
        scores, integrity = table(db)
        if integrity != "ok":
            integrity_failures += 1
        if scores is None:
            broken_tables += 1
            continue
        gone = missing(acked, scores)
        lost += len(gone)
        if gone:
            print(f"kill {i}: lost {gone}; table {scores}", flush=True)
        if os.path.exists(log):
            os.remove(log)
    asides = [f for f in os.listdir(data) if ".damaged-" in f]
    print(f"kill loop: {count} kills (instance lifetime {lifetime:.2f} s), "
          f"{alive} killed while running, {acked_total} acknowledged scores, "
          f"kills after at least one acknowledgement "
          f"{kills_after_ack}: lost {lost}, integrity failures {integrity_failures}, "
          f"broken tables {broken_tables}, stores moved aside {len(asides)}")
    return lost == 0 and integrity_failures == 0 and broken_tables == 0 and not asides


def three(binary, trials, rng):
    ok = True
    total_lost = 0
    for t in range(trials):
        work = tempfile.mkdtemp(prefix="tsubaro-three-")
        data = os.path.join(work, "data")
        logs = [os.path.join(work, f"i{k}.log") for k in range(3)]
        seeds = [rng.randrange(1, 1 << 30) for _ in range(3)]
        procs = [start(binary, data, logs[k], seeds[k]) for k in range(3)]
        outputs = [p.communicate()[0] for p in procs]
        codes = [p.returncode for p in procs]
        acked = [s for k in range(3) for s in acknowledged(logs[k], outputs[k])]
        waited = sum(open(log, errors="replace").read().count("is busy") for log in logs
                     if os.path.exists(log))
        scored = [int(s) for out in outputs for s in RUN.findall(out) if int(s) > 0]
        scores, integrity = table(os.path.join(data, "settings.db"))
        gone = missing(acked, scores or [])
        unacked = missing(scored, acked)
        asides = [f for f in os.listdir(data) if ".damaged-" in f]
        good = (scores is not None and integrity == "ok" and not gone and not unacked
                and not asides and codes == [0, 0, 0])
        total_lost += len(gone) + len(unacked)
        ok = ok and good
        print(f"trial {t + 1}: exit codes {codes}, runs that scored {sorted(scored)}, "
              f"acknowledged {len(acked)}, table {scores}, integrity {integrity}, "
              f"lost {gone}, never acknowledged {unacked}, moved aside {len(asides)}, "
              f"writes that found the store busy {waited}",
              flush=True)
    print(f"three instances: {trials} trials, scores lost {total_lost}")
    return ok


def main():
    args = sys.argv[1:]
    global ACK_BY
    seed = 1
    if "--ack" in args:
        at = args.index("--ack")
        ACK_BY = args[at + 1]
        del args[at:at + 2]
    if "--seed" in args:
        at = args.index("--seed")
        seed = int(args[at + 1])
        del args[at:at + 2]
    binary, mode = args[0], args[1]
    count = int(args[2]) if len(args) > 2 else (200 if mode == "kill" else 10)
    rng = random.Random(seed)
    good = kill_loop(binary, count, rng) if mode == "kill" else three(binary, count, rng)
    sys.exit(0 if good else 1)


if __name__ == "__main__":
    main()
