#!/usr/bin/env python3
"""The translations against the sources: every file that calls tr() is listed in
po/POTFILES; every language of po/LINGUAS translates every message of the sources, none
fuzzy or left empty; and each translation names the same {values} as its message, so
that no value goes missing or shows as a raw {name}.

Usage: test_po.py <source root>
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

NAME = re.compile(r"\{[a-z_]+\}")


def run(*args):
    return subprocess.run(args, capture_output=True, text=True)


def entries(po_text):
    """(msgid, [msgid_plural], [msgstr...]) of every entry but the header."""
    found = []
    for block in po_text.split("\n\n"):
        fields = {}
        key = None
        for line in block.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            match = re.match(r'^(msgid|msgid_plural|msgstr(?:\[\d+\])?) "(.*)"$', line)
            if match:
                key = match.group(1)
                fields[key] = match.group(2)
            elif key and line.startswith('"'):
                fields[key] += line[1:-1]
        if fields.get("msgid"):
            strs = [v for k, v in sorted(fields.items()) if k.startswith("msgstr")]
            plural = [fields["msgid_plural"]] if "msgid_plural" in fields else []
            found.append((fields["msgid"], plural, strs))
    return found


def main():
    root = Path(sys.argv[1])
    po = root / "po"
    failures = []
    listed = [l.strip() for l in (po / "POTFILES").read_text().splitlines()
              if l.strip() and not l.startswith("#")]
    calling = sorted(str(p.relative_to(root)) for p in (root / "shell").rglob("*.cpp")
                     if re.search(r"\btr(_count)?\(\"", p.read_text()))
    for path in calling:
        if path not in listed:
            failures.append("%s calls tr() but is not in po/POTFILES" % path)
    languages = [l.strip() for l in (po / "LINGUAS").read_text().splitlines()
                 if l.strip() and not l.startswith("#")]
    with tempfile.TemporaryDirectory() as tmp:
        pot = Path(tmp) / "messages.pot"
        made = run("xgettext", "--language=C++", "--from-code=UTF-8", "--keyword=tr",
                   "--keyword=tr_count:1,2", "--output", str(pot),
                   *[str(root / p) for p in listed])
        if made.returncode != 0:
            print(made.stderr)
            return 1
        for language in languages:
            file = po / (language + ".po")
            compared = run("msgcmp", "--use-untranslated", str(file), str(pot))
            if compared.returncode != 0:
                failures.append("%s: %s" % (file.name, compared.stderr.strip()))
            for flag in ("--only-fuzzy", "--untranslated"):
                left = run("msgattrib", flag, "--no-wrap", str(file)).stdout
                if entries(left):
                    failures.append("%s: %s entries: %r" % (file.name, flag,
                                                          [e[0] for e in entries(left)]))
            text = run("msgcat", "--no-wrap", str(file)).stdout
            for msgid, plural, strs in entries(text):
                want = set(NAME.findall(msgid)) | set(NAME.findall("".join(plural)))
                for translated in strs:
                    if set(NAME.findall(translated)) != want:
                        failures.append("%s: %r names %s, its message %s"
                                        % (file.name, translated,
                                           sorted(NAME.findall(translated)), sorted(want)))
    for failure in failures:
        print(failure)
    print("%d language(s), %d failure(s)" % (len(languages), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
