#!/usr/bin/env python3
"""Hostile addresses through the real ShellExecuteExW to the recording handlers.

Every address in ESCAPED is a text the program may hand to Windows (already escaped as
the external hand-off does); each must reach its handler as exactly one argument equal to
itself. The SPLITTING cases give Windows raw, unescaped text and show that the recorder
does see a split command line, so the one-argument results above mean something.

usage: test_handlers.py PREFIX_DIR OPEN_ADDRESSES_EXE [NAVPROBE_EXE]
With NAVPROBE_EXE, every escaped address is also compared with the program's own
hand-off text for the raw target (navprobe decide, run under Wine).
"""

import json
import sys
from pathlib import Path

import session_table
import wine_rig

# (raw destination as a page would write it, the text Windows must be given)
ESCAPED = [
    ('mailto:a" --evil b@example.com', "mailto:a%22%20--evil%20b@example.com"),
    ("mailto:x\\\" y@example.com", "mailto:x%5C%22%20y@example.com"),
    ("tel:+1 555 0100", "tel:+1%20555%200100"),
    ('whatsapp://send?text=hello world "quoted" & more',
     "whatsapp://send?text=hello%20world%20%22quoted%22%20&%20more"),
    ("mailto:x@example.com?subject={a|b}^`c`", "mailto:x@example.com?subject=%7Ba%7Cb%7D%5E%60c%60"),
    ("https://example.com/a%zz%41?q=100%", "https://example.com/a%25zz%41?q=100%25"),
    ("mailto:j\u00f6rg@example.com", "mailto:j%C3%B6rg@example.com"),
    ("mailto:a\u0001b\u007fc@example.com", "mailto:a%01b%7Fc@example.com"),
    ("http://example.com/x?a=<b>&c=%41", "http://example.com/x?a=%3Cb%3E&c=%41"),
    ("https://example.com/?q=" + "a" * 900, "https://example.com/?q=" + "a" * 900),
    ("https://example.com/a?b=c#d", "https://example.com/a?b=c#d"),
    ("mailto:x@example.com", "mailto:x@example.com"),
]

# Unescaped text that must NOT arrive as one argument (proves the recorder sees splits).
SPLITTING = [
    'mailto:a" --evil b@example.com',
    'tel:1"2 3',
]


def run_navprobe(prefix, navprobe, targets):
    """The program's hand-off text for each target, taken through a hand-off navigation
    (an https target given directly would simply proceed in the window)."""
    stdin = "".join(json.dumps(session_table.u(t)) + "\n" for t in targets).encode()
    proc = prefix.wine(navprobe, "decide", stdin=stdin)
    return [json.loads(line) for line in proc.stdout.decode().splitlines() if line.strip()]


def main():
    prefix = wine_rig.existing(sys.argv[1])
    open_addresses = Path(sys.argv[2])
    navprobe = Path(sys.argv[3]) if len(sys.argv) > 3 else None
    recorder = str(wine_rig.HANDLER_DIR / "recorder.exe")
    failures = []
    if prefix.wait_idle(timeout=30):
        prefix.kill()

    if navprobe is not None:
        answers = run_navprobe(prefix, navprobe, [raw for raw, _ in ESCAPED])
        for (raw, expected), answer in zip(ESCAPED, answers, strict=True):
            if answer.get("handoff") != expected:
                failures.append(f"navprobe hands off {answer!r} for {raw!r}, want {expected!r}")

    addresses = [escaped for _, escaped in ESCAPED] + SPLITTING
    wine_rig.clear_records(prefix)
    list_file = prefix.path / "drive_c" / "qv-addresses.json"
    list_file.write_text(json.dumps(addresses), encoding="utf-8")
    proc = prefix.wine(open_addresses, r"C:\qv-addresses.json", timeout=120)
    results = [json.loads(line) for line in proc.stdout.decode().splitlines()]
    started = {addresses[result["index"]] for result in results if result["ok"]}
    for result in results:
        if not result["ok"]:
            failures.append(f"ShellExecuteExW refused {addresses[result['index']]!r}: "
                            f"error {result['error']}")
    records = wine_rig.wait_for_records(prefix, len(addresses))
    stray = prefix.wait_idle(timeout=30)
    if stray:
        prefix.kill()
        failures.append(f"processes left running: {stray}")

    received = {}
    for record in records:
        if record["command_line"] in received:
            failures.append(f"handler started twice: {record['command_line']!r}")
        argv = record["argv"]
        if len(argv) < 2 or argv[0] != recorder:
            failures.append(f"unexpected handler start: {record}")
            continue
        received.setdefault(record["command_line"], argv[1:])

    print(f"{'arguments':>9}  address")
    for address in addresses:
        command_line = f'"{recorder}" "{address}"'
        args = received.pop(command_line, None)
        shown = address if len(address) < 90 else address[:60] + f"... ({len(address)} chars)"
        print(f"{'-' if args is None else len(args):>9}  {shown}")
        if args is None and address in started:
            # Wine's failure to start a process, which tools/second-try knows by these words.
            failures.append(f"no handler ran for {address!r}, although ShellExecuteExW "
                            "reported it started")
        elif args is None:
            failures.append(f"no handler received {address!r}")
        elif address in SPLITTING:
            if len(args) == 1:
                failures.append(f"raw {address!r} arrived as one argument; the recorder "
                                "cannot tell a split command line")
        elif args != [address]:
            failures.append(f"{address!r} arrived as {args!r}")
    for command_line, args in received.items():
        failures.append(f"unexpected handler start: {command_line!r} -> {args!r}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
