#!/usr/bin/env python3
"""Makes the .deb with CPack and checks its metadata and contents with dpkg-deb.

Usage: test_deb.py --build-dir DIR --exe PROGRAM --icons-dir DIR --product-name NAME
           --package-name NAME --version X.Y.Z [--also /usr/PATH ...]

--also names a further file the package must install (the program's helpers, a shared
object, or a translation's catalogue, .mo).
"""
import argparse
import configparser
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

# Runtime packages the program cannot start (or load https pages) without.
REQUIRED_DEPENDS = ["libc6", "libstdc++6", "libgtk-3-0", "libwebkit2gtk-4.1-0",
                    "glib-networking"]
ICONS = {"32x32": "32x32.png", "128x128": "128x128.png", "256x256": "128x128@2x.png"}


class Check:
    def __init__(self):
        self.failures = []

    def that(self, condition, message):
        if not condition:
            self.failures.append(message)


def run(*args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, check=True).stdout


def depends_names(field):
    names = []
    for group in field.split(","):
        alternatives = [a.strip().split(" ")[0].split(":")[0] for a in group.split("|")]
        names.append(alternatives)
    return names


def main():
    parser = argparse.ArgumentParser()
    for name in ("build-dir", "exe", "icons-dir", "product-name", "package-name", "version"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--also", action="append", default=[])
    args = parser.parse_args()
    build = Path(args.build_dir)
    arch = run("dpkg", "--print-architecture").strip()
    deb = build / f"{args.package_name}_{args.version}_{arch}.deb"
    deb.unlink(missing_ok=True)

    cpack = subprocess.run(["cpack", "--config", str(build / "CPackConfig.cmake"), "-G", "DEB"],
                           cwd=build, capture_output=True, text=True)
    if cpack.returncode != 0 or not deb.is_file():
        print(cpack.stdout, cpack.stderr)
        print(f"cpack did not make {deb}")
        return 1
    print(f"{deb.name}: {deb.stat().st_size} bytes")

    check = Check()
    fields = {name: run("dpkg-deb", "-f", str(deb), name).strip()
              for name in ("Package", "Version", "Architecture", "Maintainer", "Section",
                           "Description", "Depends", "Recommends")}
    print("\n".join(f"{k}: {v}" for k, v in fields.items()))
    for name, want in (("Package", args.package_name), ("Version", args.version),
                       ("Architecture", arch)):
        check.that(fields[name] == want, f"{name} is {fields[name]!r}, want {want!r}")
    check.that(args.product_name in fields["Description"],
               f"Description {fields['Description']!r} does not name the product")
    depends = depends_names(fields["Depends"])
    flat = {name for group in depends for name in group}
    for package in REQUIRED_DEPENDS:
        check.that(package in flat, f"Depends lacks {package}")
    for group in depends:
        installed = any(subprocess.run(["dpkg-query", "-W", name], capture_output=True)
                        .returncode == 0 for name in group)
        check.that(installed, f"Depends names {group}, which no installed package provides")

    recommends = {name for group in depends_names(fields["Recommends"]) for name in group}
    check.that("hunspell-dictionary" in recommends,
               f"Recommends {fields['Recommends']!r} names no spelling dictionary")

    listing = {}
    for line in run("dpkg-deb", "-c", str(deb)).splitlines():
        mode, _, _, _, _, path = line.split(None, 5)
        if not mode.startswith("d"):
            listing[path.lstrip(".")] = mode
    binary = f"/usr/bin/{args.package_name}"
    desktop = f"/usr/share/applications/{args.package_name}.desktop"
    icons = {f"/usr/share/icons/hicolor/{size}/apps/{args.package_name}.png": source
             for size, source in ICONS.items()}
    want_files = {binary, desktop, *icons, *args.also}
    check.that(set(listing) == want_files,
               f"package files {sorted(listing)}, want {sorted(want_files)}")
    check.that(listing.get(binary) == "-rwxr-xr-x", f"{binary} has mode {listing.get(binary)}")

    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        run("dpkg-deb", "-x", str(deb), str(root))
        for path in (binary, *args.also):
            program = root / path.lstrip("/")
            if not program.is_file() or path.endswith(".mo"):
                continue
            check.that(program.read_bytes()[:4] == b"\x7fELF", f"{path} is not an ELF file")
            sections = run("readelf", "-S", "-W", str(program))
            check.that(".debug_info" not in sections and ".symtab" not in sections,
                       f"{path} is not stripped")
        packaged = root / binary.lstrip("/")
        if packaged.is_file():
            stripped = root / "built-program"
            run("strip", "-o", str(stripped), args.exe)
            check.that(packaged.read_bytes() == stripped.read_bytes(),
                       f"{binary} is not the built program {args.exe}, stripped")
        for path, source in icons.items():
            packaged = root / path.lstrip("/")
            if not packaged.is_file():
                continue
            data = packaged.read_bytes()
            check.that(data == (Path(args.icons_dir) / source).read_bytes(),
                       f"{path} is not icons/{source}")
            size = int(path.split("/")[5].split("x")[0])
            check.that(struct.unpack(">II", data[16:24]) == (size, size),
                       f"{path} is not {size} px")
        entry = root / desktop.lstrip("/")
        if entry.is_file():
            if shutil.which("desktop-file-validate"):
                result = subprocess.run(["desktop-file-validate", str(entry)],
                                        capture_output=True, text=True)
                check.that(result.returncode == 0 and not result.stdout.strip(),
                           f"desktop-file-validate: {result.stdout}{result.stderr}")
            parsed = configparser.ConfigParser(interpolation=None)
            parsed.optionxform = str
            parsed.read(entry)
            section = parsed["Desktop Entry"] if "Desktop Entry" in parsed else {}
            wanted = {"Type": "Application", "Name": args.product_name,
                      "Exec": args.package_name, "Icon": args.package_name,
                      "Terminal": "false"}
            for key, value in wanted.items():
                check.that(section.get(key) == value,
                           f"desktop entry {key} is {section.get(key)!r}, want {value!r}")

    for failure in check.failures:
        print(failure)
    print(f"{len(check.failures)} failure(s)")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
