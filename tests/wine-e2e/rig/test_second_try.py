#!/usr/bin/env python3
"""tools/second-try over made-up test commands, one for each way a test under Wine fails:
only a first try that met a Wine start-up failure gets a second. No Wine."""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

SECOND_TRY = Path(__file__).resolve().parents[3] / "tools" / "second-try"

# What the made-up test prints on a failed try, as the tests print it.
CREATE_PROCESS = "run-program: CreateProcessW failed: 1359"
LAUNCHER = "FAIL: the launcher reported no exit code: 'cannot start the program (1359)\\n'"
WINDOW = ("  Failed to setup app: error encountered during setup hook: Creating the window "
          "failed: Windows error 0 (The operation completed successfully.)")
REGEDIT = "wine_rig.RigError: wine ('regedit', '/S', 'Z:/tmp/p/tmpa1b2.reg') ended with 1: "
SHELL_OPEN = '    Which is: "(the handler did not run)"'
HANDLERS = ("FAIL: no handler ran for 'qv-rec:a%20b', although ShellExecuteExW reported it "
            "started")
CHECK = "FAIL  hand-off: the handlers received exactly the 4 expected addresses: missing ['x']"

# (name, what each try prints, how each ends, status wanted, tries wanted, FLAKY wanted)
CASES = [
    ("CreateProcessW 1359 in run-program", [CREATE_PROCESS, "ok"], [1, 0], 0, 2, True),
    ("CreateProcessW 1359 in the launcher", [LAUNCHER, "ok"], [1, 0], 0, 2, True),
    ("the program's window not created", [WINDOW, "ok"], [1, 0], 0, 2, True),
    ("regedit ended with 1, silent", [REGEDIT, "ok"], [1, 0], 0, 2, True),
    ("handler never ran (GoogleTest)", [SHELL_OPEN, "[  PASSED  ] 3 tests."], [1, 0], 0, 2,
     True),
    ("handler never ran (hand-off rig)", [HANDLERS, "ok"], [1, 0], 0, 2, True),
    ("start-up failure twice fails", [CREATE_PROCESS, CREATE_PROCESS], [1, 1], 1, 2, False),
    ("a failing check is not tried again", [CHECK, "ok"], [1, 0], 1, 1, False),
    ("a failing GoogleTest is not tried again",
     ["[  FAILED  ] Shell.Opens (3 ms)", "[  PASSED  ] 1 test."], [1, 0], 1, 1, False),
    ("an exception is not tried again",
     ["AssertionError: the window moved", "ok"], [1, 0], 1, 1, False),
    ("a crash with no output is not tried again", ["", "ok"], [139, 0], 139, 1, False),
    ("CreateProcessW with another error is not tried again",
     ["run-program: CreateProcessW failed: 2", "ok"], [1, 0], 1, 1, False),
    ("a window refused for a reason is not tried again",
     [WINDOW.replace("error 0 (The operation completed successfully.)",
                     "error 1407 (Cannot find window class.)"), "ok"], [1, 0], 1, 1, False),
    ("regedit that said why is not tried again",
     [REGEDIT + "cannot open the file", "ok"], [1, 0], 1, 1, False),
    ("a handler not started is not tried again",
     ["FAIL: no handler received 'qv-rec:a'", "ok"], [1, 0], 1, 1, False),
    ("a start-up failure in a passing try is no matter", [CREATE_PROCESS, "ok"], [0, 1], 0, 1,
     False),
    ("a skipped test is not run again", [CREATE_PROCESS, "ok"], [77, 0], 77, 1, False),
]

# The made-up test: its Nth run prints lines[N] and ends with statuses[N].
FAKE_TEST = """import json, sys
from pathlib import Path
runs = Path(sys.argv[1])
n = len(runs.read_text())
runs.write_text("x" * (n + 1))
lines, statuses = json.loads(sys.argv[2])
print(lines[n])
sys.exit(statuses[n])
"""


def second_try(lines, statuses):
    """Runs tools/second-try over the made-up test; returns its status, its output and how
    often the test ran."""
    with tempfile.TemporaryDirectory() as folder:
        runs = Path(folder) / "runs"
        runs.write_text("")
        proc = subprocess.run(
            [sys.executable, "-B", str(SECOND_TRY), "t", "--", sys.executable, "-c", FAKE_TEST,
             str(runs), json.dumps([lines, statuses])],
            capture_output=True, text=True, timeout=60)
        return proc.returncode, proc.stdout, len(runs.read_text())


def main():
    failed = 0
    for name, lines, statuses, want_status, want_runs, want_flaky in CASES:
        status, out, runs = second_try(lines, statuses)
        flaky = [line for line in out.splitlines() if line.startswith("FLAKY t:")]
        ok = (status == want_status and runs == want_runs and bool(flaky) == want_flaky and
              all(lines[0].strip() in line for line in flaky))
        print(f"{'ok  ' if ok else 'FAIL'}  {name}" +
              ("" if ok else f": status {status}, {runs} tries, output {out[-300:]!r}"))
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
