#!/usr/bin/env python3
"""Makes the .deb with CPack and checks its metadata and contents with dpkg-deb, its
AppStream file with appstreamcli, its desktop entry with desktop-file-validate and the
whole package with lintian; a second cpack run, later, must give the same bytes.

Usage: test_deb.py --build-dir DIR --source-dir DIR --exe PROGRAM --icons-dir DIR
           --product-name NAME --package-name NAME --identifier ID --version X.Y.Z
           --url URL --epoch SECONDS [--also /usr/PATH ...]

--also names a further file the package must install (the program's helpers, a shared
object, or a translation's catalogue, .mo). --epoch is the time every member must carry.
"""
import argparse
import configparser
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import xml.etree.ElementTree as ET
from pathlib import Path

from checks import Check

# Runtime packages the program cannot start (or load https pages) without.
REQUIRED_DEPENDS = ["libc6", "libstdc++6", "libgtk-3-0", "libwebkit2gtk-4.1-0",
                    "glib-networking"]
ICONS = {"32x32": "32x32.png", "128x128": "128x128.png", "256x256": "128x128@2x.png"}


def run(*args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, check=True).stdout


def depends_names(field):
    names = []
    for group in field.split(","):
        alternatives = [a.strip().split(" ")[0].split(":")[0] for a in group.split("|")]
        names.append(alternatives)
    return names


def make_deb(build, deb):
    """Runs cpack as a release would, without SOURCE_DATE_EPOCH of its own; True if it made
    the .deb."""
    deb.unlink(missing_ok=True)
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    cpack = subprocess.run(["cpack", "--config", str(build / "CPackConfig.cmake"), "-G", "DEB"],
                           cwd=build, capture_output=True, text=True, env=env)
    if cpack.returncode != 0 or not deb.is_file():
        print(cpack.stdout, cpack.stderr)
        print(f"cpack did not make {deb}")
        return False
    return True


def check_metainfo(path, args, listing, check):
    result = subprocess.run(["appstreamcli", "validate", "--no-net", str(path)],
                            capture_output=True, text=True)
    check.that(result.returncode == 0, f"appstreamcli validate: {result.stdout}{result.stderr}")
    root = ET.parse(path).getroot()

    def text(tag):
        element = root.find(tag)
        return None if element is None else (element.text or "").strip()

    launchable = text("launchable[@type='desktop-id']")
    icon = text("icon[@type='stock']")
    release = root.find("releases/release")
    wanted = {"id": args.identifier, "name": args.product_name,
              "url[@type='homepage']": args.url,
              "launchable[@type='desktop-id']": f"{args.package_name}.desktop",
              "icon[@type='stock']": args.package_name}
    for tag, value in wanted.items():
        check.that(text(tag) == value, f"metainfo {tag} is {text(tag)!r}, want {value!r}")
    check.that(bool(text("summary")) and root.find("description/p") is not None,
               "metainfo has no summary or no description")
    check.that(root.find("content_rating") is not None, "metainfo has no content rating")
    check.that(release is not None and release.get("version") == args.version
               and release.get("date") == time.strftime("%Y-%m-%d", time.gmtime(args.epoch)),
               f"metainfo release is {release is not None and release.attrib}, want "
               f"{args.version} of the commit's day")
    # What it names is in the package.
    check.that(f"/usr/share/applications/{launchable}" in listing,
               f"the launchable {launchable} is not in the package")
    check.that(any(f"/apps/{icon}.png" in name for name in listing),
               f"the icon {icon} is not in the package")


def check_lintian(deb, check):
    result = subprocess.run(["lintian", "--tag-display-limit", "0", str(deb)],
                            capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
    print("lintian:\n" + "\n".join(tags))
    errors = [line for line in tags if line.startswith("E:")]
    check.that(not errors and result.returncode == 0, f"lintian: {errors or result.stderr}")


def check_reproducible(build, deb, args, roots, check):
    """Every member has the commit's time; a second run, after the packaged files have
    newer times, gives the same bytes; no file names the build or source folder."""
    first = hashlib.sha256(deb.read_bytes()).hexdigest()
    with tempfile.TemporaryDirectory() as tmp:
        # o: the members keep their archived times.
        subprocess.run(["ar", "xo", str(deb)], cwd=tmp, check=True)
        times = {int(Path(tmp, name).stat().st_mtime) for name in os.listdir(tmp)}
        for name in os.listdir(tmp):
            if ".tar" in name:
                with tarfile.open(Path(tmp, name)) as tar:
                    times |= {member.mtime for member in tar.getmembers()}
    check.that(times == {args.epoch}, f"member times {sorted(times)}, want {args.epoch}")
    for path in (Path(args.exe), build / "packaging"):
        for file in [path] if path.is_file() else path.rglob("*"):
            os.utime(file)
    time.sleep(1.1)
    if make_deb(build, deb):
        second = hashlib.sha256(deb.read_bytes()).hexdigest()
        print(f"sha256 of two cpack runs:\n  {first}\n  {second}")
        check.that(first == second, "a second cpack run gave another .deb")
    folders = {str(Path(folder).resolve()).encode() for folder in roots}
    for file in Path(args.unpacked).rglob("*"):
        if file.is_file():
            data = file.read_bytes()
            for folder in folders:
                check.that(folder not in data, f"{file.name} names the folder {folder.decode()}")


def main():
    parser = argparse.ArgumentParser()
    for name in ("build-dir", "source-dir", "exe", "icons-dir", "product-name", "package-name",
                 "identifier", "version", "url"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("--also", action="append", default=[])
    args = parser.parse_args()
    build = Path(args.build_dir)
    arch = run("dpkg", "--print-architecture").strip()
    deb = build / f"{args.package_name}_{args.version}_{arch}.deb"
    if not make_deb(build, deb):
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
    metainfo = f"/usr/share/metainfo/{args.identifier}.metainfo.xml"
    docs = [f"/usr/share/doc/{args.package_name}/{name}" for name in ("copyright", "changelog.gz")]
    docs.append(f"/usr/share/man/man1/{args.package_name}.1.gz")
    icons = {f"/usr/share/icons/hicolor/{size}/apps/{args.package_name}.png": source
             for size, source in ICONS.items()}
    want_files = {binary, desktop, metainfo, *docs, *icons, *args.also}
    check.that(set(listing) == want_files,
               f"package files {sorted(listing)}, want {sorted(want_files)}")
    check.that(listing.get(binary) == "-rwxr-xr-x", f"{binary} has mode {listing.get(binary)}")

    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        run("dpkg-deb", "-x", str(deb), str(root))
        if (root / metainfo.lstrip("/")).is_file():
            check_metainfo(root / metainfo.lstrip("/"), args, listing, check)
        args.unpacked = tmp
        check_lintian(deb, check)
        check_reproducible(build, deb, args, (args.build_dir, args.source_dir), check)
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

    return check.report()


if __name__ == "__main__":
    sys.exit(main())
