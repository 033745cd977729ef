#!/usr/bin/env python3
"""Builds the Windows installer with makensis from the build tree's recipe, signing the
uninstaller it holds and the installer itself when a signing configuration is given.

Usage: make_installer.py --recipe INSTALLER.json --exe PROGRAM.exe --out SETUP.exe
           [--sign-config SIGNING.json]

INSTALLER.json (packaging/Packaging.cmake writes it): {"makensis": path, "script": the
.nsi, "python": the interpreter, "sign": tools/pe/sign_pe.py, "defines": {NAME: value}}.
The build and the signing tests make their installers through this one recipe.
"""
import argparse
import json
import subprocess
import sys
from pathlib import Path


def command(recipe, exe, out, sign_config):
    defines = dict(recipe["defines"], EXE=str(exe), OUTFILE=str(out))
    if sign_config:
        # Run by makensis through the shell, on the uninstaller's temporary file before it
        # is compressed into the installer and on the finished installer ("%1").
        defines["SIGN_COMMAND"] = " ".join(
            f'"{part}"' for part in (recipe["python"], recipe["sign"], "--config", sign_config))
    return [recipe["makensis"], "-V2", "-WX", "-NOCD",
            *(f"-D{name}={value}" for name, value in defines.items()), recipe["script"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--recipe", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--sign-config")
    args = parser.parse_args()
    recipe = json.loads(Path(args.recipe).read_text(encoding="utf-8"))
    out = Path(args.out)
    out.unlink(missing_ok=True)
    result = subprocess.run(command(recipe, Path(args.exe).resolve(), out.resolve(),
                                    args.sign_config and str(Path(args.sign_config).resolve())))
    if result.returncode != 0:
        out.unlink(missing_ok=True)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
