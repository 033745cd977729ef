#!/usr/bin/env python3
"""Benchmark, not a test: cold start to the first committed load, and memory (PSS of the
program and every process it started), of QUARVEL's Linux edition, of a bare WebKitGTK
window with no shell (bare_webkit.c: the same engine, page, network and compositing
choice) and of Debian's Chromium opening the same page as an app window (`chromium
--app=`), side by side in one run under Xvfb. Prints the medians and the ratios: to the
bare window, what the shell itself costs; to Chromium, what the choice of engine saves.

    tools/bench/startup.py <quarvel-desktop-e2e> [runs] [bare_webkit]

The program is the end-to-end test build (it reaches the made-up web application host
through the local fixture network); bare_webkit is found in the same build tree unless
given. Every run starts with an empty profile.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "linux-e2e"))
from e2e_test import Desktop, children_of, end_processes  # noqa: E402
from fixture import APP_HOST  # noqa: E402

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "startup_pages")
SETTLE_SECONDS = 4


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def measure(desktop, command, env):
    """Seconds from the start to the first script of the page, and the PSS (MiB) of the
    whole process tree once the page has settled."""
    desktop.fixture.reports.clear()
    started = time.time()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    desktop.started.append(process.pid)
    try:
        committed = int(desktop.fixture.wait_report("committed", timeout=60)) / 1000.0
        desktop.fixture.wait_report("loaded", timeout=60)
        time.sleep(SETTLE_SECONDS)
        tree = [process.pid] + children_of([process.pid])
        return committed - started, pss_kib(tree) / 1024.0, len(tree)
    finally:
        end_processes([process.pid])


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    bare = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(
        os.path.dirname(os.path.dirname(program)), "tools", "bench", "bare_webkit")
    if not os.access(bare, os.X_OK):
        sys.exit("no bare WebKitGTK window at %s (build the target bare_webkit)" % bare)
    chromium = shutil.which("chromium")
    desktop = Desktop(pages=PAGES)
    results = {"quarvel": [], "bare": [], "chromium": []}
    try:
        fixture = desktop.fixture
        spki = subprocess.run(
            "openssl x509 -in %s -pubkey -noout | openssl pkey -pubin -outform der"
            " | openssl dgst -sha256 -binary | base64" % fixture.cert,
            shell=True, check=True, capture_output=True, text=True).stdout.strip()
        for run in range(runs):
            profile = tempfile.mkdtemp(prefix="qv-bench-", dir=desktop.folder)
            # A fresh profile each run; GStreamer's plug-in registry, which a user's
            # machine has long built, is kept between runs.
            env = desktop.env(XDG_DATA_HOME=os.path.join(profile, "data"),
                              XDG_CACHE_HOME=os.path.join(profile, "cache"),
                              GST_REGISTRY=os.path.join(desktop.folder, "gst-registry.bin"))
            results["quarvel"].append(measure(desktop, [program], env))
            results["bare"].append(measure(desktop, [bare, "https://%s/" % APP_HOST], env))
            if chromium:
                command = [chromium, "--app=https://%s/" % APP_HOST,
                           "--user-data-dir=" + os.path.join(profile, "chromium"),
                           "--proxy-server=" + fixture.proxy_url,
                           "--ignore-certificate-errors-spki-list=" + spki,
                           "--no-first-run", "--no-default-browser-check",
                           "--disable-background-networking", "--disable-component-update",
                           "--disable-sync", "--no-sandbox", "--password-store=basic"]
                results["chromium"].append(measure(desktop, command, env))
            print("run %d: quarvel %.3f s %.0f MiB | bare %.3f s %.0f MiB | chromium %s" % (
                run + 1, *results["quarvel"][-1][:2], *results["bare"][-1][:2],
                "%.3f s %.0f MiB" % results["chromium"][-1][:2] if chromium else "-"),
                flush=True)
    finally:
        desktop.shut()

    def median(name, index):
        return statistics.median(r[index] for r in results[name])

    print()
    print("%-10s %14s %14s %10s" % ("", "start (s)", "PSS (MiB)", "processes"))
    for name in ("quarvel", "bare", "chromium"):
        if results[name]:
            print("%-10s %14.3f %14.1f %10d" % (name, median(name, 0), median(name, 1),
                                                results[name][-1][2]))
    print()
    print("ratio quarvel/bare (the shell's own cost): start %.2f, memory %.2f"
          % (median("quarvel", 0) / median("bare", 0), median("quarvel", 1) / median("bare", 1)))
    if results["chromium"]:
        print("ratio quarvel/chromium: start %.2f (goal <= 0.75), memory %.2f (goal <= 0.60)"
              % (median("quarvel", 0) / median("chromium", 0),
                 median("quarvel", 1) / median("chromium", 1)))


if __name__ == "__main__":
    main()
