#!/usr/bin/env python3
"""Benchmark, not a test: what a frame's navigation flood leaves behind. In each run a
fresh program (the end-to-end test build, on the end-to-end tests' pages and network)
opens the application's page; a frame of another origin in it then makes 1,000
navigations of a frame of its own to the hand-off path with 200 KB addresses, without
the user (hostile.html's "memory" attack). Prints, per run and as median and worst over
the runs, how much the resident memory (RSS) of the UI process and of the web processes
grew from before the flood to its end and to 35 s after it.

    tools/bench/frame_flood.py <quarvel-desktop-e2e> [runs] [attacks]

runs: 10 by default. attacks: "memory" (the flood, by default), "memory-plain" (the
same navigations to an ordinary page, which load), or several joined by commas: all but
the last run first, and the growth is the last one's (as the end-to-end test measures
it, "memory-plain,memory").
"""

import os
import re
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "linux-e2e"))
# The e2e helpers read the build's hand-off limits; this benchmark makes no hand-off.
os.environ.setdefault("QV_HANDOFF_LIMITS", os.path.join(
    os.path.dirname(os.path.dirname(os.path.abspath(sys.argv[1]))),
    "shell", "generated", "qv_handoff_limits", "qv_handoff_limits.json"))
import e2e_test  # noqa: E402
from e2e_test import Desktop, children_of, end_processes  # noqa: E402

SETTLE_SECONDS = 5
AFTER_SECONDS = 35


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            found = re.search(r"VmRSS:\s+(\d+)", f.read())
    except OSError:  # ended meanwhile
        return 0
    return int(found.group(1)) if found else 0


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def memory(process):
    """RSS in MiB of the UI process and of all its web processes together (WebKit may keep
    a spare one beside the page's)."""
    web = sum(rss_kib(pid) for pid in children_of([process.pid])
              if command_name(pid).startswith("WebKitWebProces"))
    return rss_kib(process.pid) / 1024.0, web / 1024.0


def flood(fixture, attack):
    fixture.ask("hostile-" + attack, "hostile." + attack, timeout=300)


def one_run(attacks):
    """A fresh display, network, profile and program: (before, at the flood's end, later)
    as memory() gives them, and how long the flood took."""
    desktop = Desktop()
    fixture = desktop.fixture
    process = desktop.start(GST_REGISTRY=os.path.join(desktop.folder, "gst-registry.bin"))
    try:
        desktop.wait_window(process)
        fixture.wait_report("loaded", timeout=60)
        for attack in attacks[:-1]:
            flood(fixture, attack)
            fixture.act("remove-hostile")
        time.sleep(SETTLE_SECONDS)
        before = memory(process)
        started = time.monotonic()
        flood(fixture, attacks[-1])
        flood_seconds = time.monotonic() - started
        at_end = memory(process)
        fixture.act("remove-hostile")
        time.sleep(AFTER_SECONDS)
        later = memory(process)
        if process.poll() is not None:
            raise RuntimeError("the program ended during the flood (status %r)" % process.poll())
        return before, at_end, later, flood_seconds
    finally:
        end_processes([process.pid])
        desktop.shut()


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    attacks = (sys.argv[3] if len(sys.argv) > 3 else "memory").split(",")
    e2e_test.PROGRAM = program  # what Desktop.start runs
    results = []
    for run in range(runs):
        before, at_end, later, seconds = one_run(attacks)
        results.append((before, at_end, later))
        print("run %2d: UI %5.0f -> %5.0f -> %5.0f MiB (%+4.0f, %+4.0f) | "
              "web %5.0f -> %5.0f -> %5.0f MiB (%+4.0f, %+4.0f) | flood %.1f s"
              % (run + 1, before[0], at_end[0], later[0], at_end[0] - before[0],
                 later[0] - before[0], before[1], at_end[1], later[1],
                 at_end[1] - before[1], later[1] - before[1], seconds), flush=True)

    print()
    print("growth (MiB RSS) over %d runs of the %r flood   median    worst" % (runs, ",".join(attacks)))
    for index, name in ((0, "UI process"), (1, "web processes")):
        for when, column in (("at the flood's end", 1), ("%d s later" % AFTER_SECONDS, 2)):
            growth = [r[column][index] - r[0][index] for r in results]
            print("  %-14s %-26s %+8.1f %+8.1f"
                  % (name, when, statistics.median(growth), max(growth)))


if __name__ == "__main__":
    main()
