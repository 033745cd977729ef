#!/usr/bin/env python3
"""Builds the Windows release files a second time, from a copy of the sources in another
folder into another build folder, later and with other file times, and checks that they
are byte for byte the files of the first build.

Usage: rebuild_elsewhere.py --source DIR --work DIR --epoch SECONDS --target T
           --same FILE=PATH [--same ...]

FILE is a path in the second build tree, PATH the first build's file it must equal. The
copy holds the source tree's files that git knows or would add (ignored ones left out),
as they are in the working tree.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
from pathlib import Path

TOOLCHAIN = "cmake/toolchains/mingw-w64-x86_64.cmake"


def source_files(root):
    listing = subprocess.run(
        ["git", "-C", str(root), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        capture_output=True, check=True).stdout
    return [name for name in listing.decode().split("\0") if name]


def sha256(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--epoch", required=True)
    parser.add_argument("--target", action="append", required=True)
    parser.add_argument("--same", action="append", required=True)
    args = parser.parse_args()

    source, work = Path(args.source), Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    # A longer folder name than any build tree's, with a blank in it.
    copy = work / "another checkout of the sources"
    for name in source_files(source):
        if (source / name).is_file():
            (copy / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(source / name, copy / name)
    build = work / "b"
    env = dict(os.environ, SOURCE_DATE_EPOCH=args.epoch)
    for variable in [v for v in env if v.startswith("QV_SIGN_")]:
        del env[variable]
    steps = [
        ["cmake", "-S", str(copy), "-B", str(build), "-G", "Ninja",
         f"-DCMAKE_TOOLCHAIN_FILE={copy / TOOLCHAIN}", "-DCMAKE_BUILD_TYPE=Release",
         "-DQV_WERROR=ON", "-DQV_BUILD_TESTS=OFF"],
        ["cmake", "--build", str(build), "--target", *args.target],
    ]
    for step in steps:
        result = subprocess.run(step, env=env, capture_output=True, text=True)
        if result.returncode != 0:
            print(result.stdout[-4000:], result.stderr[-4000:])
            print(f"failed: {' '.join(step)}")
            return 1

    different = 0
    for pair in args.same:
        name, first = pair.split("=", 1)
        second = build / name
        a, b = sha256(first), sha256(second) if second.is_file() else "(missing)"
        print(f"{name}\n  {a}  {first}\n  {b}  {second}")
        if a != b:
            different += 1
            print(f"  DIFFERENT")
    print(f"{len(args.same)} file(s) compared, {different} different")
    if different == 0:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
