#!/usr/bin/env python3
"""Checks the shipped Windows executable's resources and file properties and reports every
difference it finds (exit status 1 if there is any).

Usage: check_pe.py EXE --ico ICON.ico --product-name NAME --version X.Y.Z [--signed]

--signed: the file is a signed release, whose Authenticode signature (the certificate
table after the last section) and matching header checksum are all that signing adds.
"""
import argparse
import struct
import sys
import xml.etree.ElementTree as ET

from pe_reader import PeError, PeImage, VersionNode

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033
ICON_SIZES = [16, 24, 32, 48, 64, 256]

MANIFEST = (
    b' <assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">'
    b'  <dependency>  <dependentAssembly>  <assemblyIdentity  type="win32"'
    b'  name="Microsoft.Windows.Common-Controls"  version="6.0.0.0"'
    b'  processorArchitecture="*"  publicKeyToken="6595b64144ccf1df"  language="*"  />'
    b'  </dependentAssembly>  </dependency>  </assembly> ')

# DLLs that ship with Windows; api-ms-win-* API sets are accepted by prefix.
WINDOWS_DLLS = {
    "advapi32.dll", "bcrypt.dll", "combase.dll", "comctl32.dll", "comdlg32.dll",
    "crypt32.dll", "dwmapi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "secur32.dll", "shcore.dll",
    "shell32.dll", "shlwapi.dll", "ucrtbase.dll", "user32.dll", "userenv.dll",
    "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll",
}


class Report:
    def __init__(self):
        self.differences = []

    def expect(self, what, got, want):
        if got != want:
            self.differences.append(f"{what}: expected {_show(want)}, got {_show(got)}")

    def fail(self, message):
        self.differences.append(message)


def _show(value):
    return f"{value:#x}" if isinstance(value, int) and not isinstance(value, bool) else repr(value)


def check_file_properties(pe, size, r, signed=False):
    r.expect("machine", pe.machine, 0x8664)
    r.expect("Characteristics", pe.characteristics, 0x0022)
    r.expect("subsystem", pe.subsystem, 2)
    r.expect("subsystem version", (pe.major_subsystem, pe.minor_subsystem), (6, 0))
    r.expect("operating-system version", (pe.major_os, pe.minor_os), (6, 0))
    r.expect("DllCharacteristics", pe.dll_characteristics, 0x8160)
    r.expect("stack reserve", pe.stack_reserve, 0x100000)
    r.expect("stack commit", pe.stack_commit, 0x1000)
    r.expect("heap reserve", pe.heap_reserve, 0x100000)
    r.expect("heap commit", pe.heap_commit, 0x1000)
    end = pe.end_of_sections()
    if signed:
        # The certificate table's "RVA" is a file offset; it starts 8-byte aligned.
        table, table_size = pe.directory(4)
        r.expect("CheckSum", pe.checksum, pe.computed_checksum())
        if table_size == 0:
            r.fail("no certificate table")
        elif table != (end + 7) & ~7 or table + table_size != size:
            r.fail(f"the certificate table ({table_size} bytes at {table}) is not all that "
                   f"follows the last section (which ends at {end}; the file is {size} bytes)")
    else:
        r.expect("CheckSum", pe.checksum, 0)
        r.expect("certificate directory", pe.directory(4), (0, 0))
        if size != end:
            r.fail(f"data after the last section: file is {size} bytes, sections end at {end}")
    for dll in pe.imported_dlls():
        name = dll.lower()
        if name not in WINDOWS_DLLS and not name.startswith("api-ms-win-"):
            r.fail(f"imports {dll}, which is not a DLL of Windows")


def png_info(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    return width, height, depth, colour


def ico_images(path):
    with open(path, "rb") as f:
        ico = f.read()
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
        images.append(ico[offset:offset + size])
    return images


def check_icons(icons, group, ico_path, r):
    r.expect("RT_ICON identifiers", sorted(icons), list(range(1, len(ICON_SIZES) + 1)))
    source = ico_images(ico_path)
    for ident, size in enumerate(ICON_SIZES, start=1):
        data = icons.get(ident)
        if data is None:
            continue
        info = png_info(data)
        if info is None:
            r.fail(f"RT_ICON {ident}: not stored as a PNG file")
            continue
        r.expect(f"RT_ICON {ident} PNG size", info[:2], (size, size))
        r.expect(f"RT_ICON {ident} PNG bit depth and colour type", info[2:], (8, 6))
        if ident <= len(source) and data != source[ident - 1]:
            r.fail(f"RT_ICON {ident}: differs from image {ident} of {ico_path}")

    if group is None:
        return
    r.expect("icon group size", len(group), 6 + 14 * len(ICON_SIZES))
    if len(group) < 6:
        return
    r.expect("icon group header", struct.unpack_from("<HHH", group, 0), (0, 1, len(ICON_SIZES)))
    for i, size in enumerate(ICON_SIZES):
        at = 6 + 14 * i
        if at + 14 > len(group):
            break
        width, height, colours, reserved, planes, bits, byte_size, ident = struct.unpack_from(
            "<BBBBHHIH", group, at)
        pixel = size % 256
        r.expect(f"icon group entry {i + 1}", (width, height, colours, reserved, planes, bits,
                                               ident), (pixel, pixel, 0, 0, 1, 32, i + 1))
        if ident in icons:
            r.expect(f"icon group entry {i + 1} byte size", byte_size, len(icons[ident]))


def check_version(block, product_name, version, r):
    r.expect("version block size", len(block), 536)
    try:
        root = VersionNode(block, 0)
    except (PeError, struct.error, UnicodeDecodeError) as e:
        r.fail(f"version block does not parse: {e}")
        return
    r.expect("version block key", root.key, "VS_VERSION_INFO")
    r.expect("version block length field", root.length, len(block))
    major, minor, patch = (int(p) for p in version.split("."))
    packed = ((major << 16) | minor, patch << 16)
    if len(root.value) != 52:
        r.fail(f"fixed version part is {len(root.value)} bytes, expected 52")
    else:
        fields = struct.unpack("<13I", root.value)
        names = ["signature", "structure version", "file version (high)", "file version (low)",
                 "product version (high)", "product version (low)", "file flags mask",
                 "file flags", "operating system", "file type", "file subtype",
                 "file date (high)", "file date (low)"]
        wanted = [0xFEEF04BD, 0x00010000, *packed, *packed, 0x3F, 0, 0x00040004, 1, 0, 0, 0]
        for name, got, want in zip(names, fields, wanted):
            r.expect(f"fixed version part: {name}", got, want)

    r.expect("version block children", [c.key for c in root.children],
             ["StringFileInfo", "VarFileInfo"])
    for child in root.children:
        if child.key == "StringFileInfo":
            r.expect("string tables", [t.key for t in child.children], ["000004b0"])
            for table in child.children[:1]:
                strings = [(s.key, s.text()) for s in table.children]
                r.expect("version strings", [k for k, _ in strings],
                         ["CompanyName", "FileDescription", "FileVersion", "LegalCopyright",
                          "ProductName", "ProductVersion"])
                wanted = {"CompanyName": product_name, "FileDescription": product_name,
                          "FileVersion": version, "ProductName": product_name,
                          "ProductVersion": version}
                for key, text in strings:
                    if key in wanted:
                        r.expect(f"version string {key}", text, wanted[key])
                    elif key == "LegalCopyright" and product_name not in text:
                        r.fail(f"LegalCopyright {text!r} does not name {product_name!r}")
        elif child.key == "VarFileInfo":
            r.expect("VarFileInfo entries", [v.key for v in child.children], ["Translation"])
            for var in child.children[:1]:
                r.expect("Translation", var.value, struct.pack("<HH", 0x0000, 0x04B0))


def check_manifest(manifest, r):
    r.expect("manifest size", len(manifest), len(MANIFEST))
    if manifest != MANIFEST:
        r.fail(f"manifest text differs: got {manifest!r}")
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as e:
        r.fail(f"manifest is not well-formed XML: {e}")
        return
    ns = "{urn:schemas-microsoft-com:asm.v1}"
    identity = root.find(f"{ns}dependency/{ns}dependentAssembly/{ns}assemblyIdentity")
    if identity is None or identity.get("name") != "Microsoft.Windows.Common-Controls" \
            or identity.get("version") != "6.0.0.0":
        r.fail("manifest does not depend on Microsoft.Windows.Common-Controls 6.0.0.0")


def check(path, ico_path, product_name, version, signed=False):
    r = Report()
    with open(path, "rb") as f:
        data = f.read()
    try:
        pe = PeImage(data)
        check_file_properties(pe, len(data), r, signed)
        leaves = pe.resources()
    except (PeError, struct.error, ValueError) as e:
        r.fail(f"cannot read the PE structure: {e}")
        return r.differences

    expected = {(RT_ICON, i) for i in range(1, 7)} | {
        (RT_GROUP_ICON, 32512), (RT_VERSION, 1), (RT_MANIFEST, 1)}
    found = {}
    for rtype, name, lang, content in leaves:
        if (rtype, name) not in expected:
            r.fail(f"unexpected resource: type {rtype!r}, identifier {name!r}, language {lang!r}")
            continue
        if (rtype, name) in found:
            r.fail(f"resource type {rtype} identifier {name} appears in more than one language")
        r.expect(f"language of resource type {rtype} identifier {name}", lang, LANG_EN_US)
        found[(rtype, name)] = content
    for key in sorted(expected - found.keys()):
        r.fail(f"missing resource: type {key[0]}, identifier {key[1]}")

    icons = {name: content for (rtype, name), content in found.items() if rtype == RT_ICON}
    check_icons(icons, found.get((RT_GROUP_ICON, 32512)), ico_path, r)
    if (RT_VERSION, 1) in found:
        check_version(found[(RT_VERSION, 1)], product_name, version, r)
    if (RT_MANIFEST, 1) in found:
        check_manifest(found[(RT_MANIFEST, 1)], r)
    return r.differences


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe")
    parser.add_argument("--ico", required=True)
    parser.add_argument("--product-name", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--signed", action="store_true")
    args = parser.parse_args()
    differences = check(args.exe, args.ico, args.product_name, args.version, args.signed)
    for d in differences:
        print(f"{args.exe}: {d}")
    print(f"{len(differences)} difference(s)")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
