#!/usr/bin/env python3
"""Signs the Windows release files as a release is signed, with a throwaway certificate
made now, and checks each signature with osslsigncode against that certificate's root.

Usage: test_signing.py --exe PROGRAM.exe --recipe INSTALLER.json --make-installer SCRIPT
           --sign SIGN_PE.py --pe-tools DIR --ico ICON.ico --product-name NAME
           --version X.Y.Z --work DIR

PROGRAM.exe is the finalised, unsigned program. Leaves the signed program and installer,
and the root certificate, in DIR/release for the installer's test under Wine.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import signing_pki
from checks import Check

PASSWORD = "a pass phrase, with blanks"
SIGNER = "Subject: /CN=QUARVEL test signer/O=QUARVEL"


def verify(path, pki):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(pki / "root.pem"),
                           "-TSA-CAfile", str(pki / "root.pem"), "-in", str(path)],
                          capture_output=True, text=True)


def sign(args, config_path, config, path, env):
    config_path.write_text(json.dumps(dict(config, osslsigncode=shutil.which("osslsigncode"))))
    return subprocess.run([sys.executable, args.sign, "--config", str(config_path), str(path)],
                          env=env, capture_output=True, text=True)


def key_forms(pki):
    """(what, signing configuration, environment) for each way a key can be given."""
    clean = {k: v for k, v in os.environ.items() if not k.startswith("QV_SIGN_")}
    p12 = base64.b64encode((pki / "signer.p12").read_bytes()).decode()
    token_env, module, uri = signing_pki.token(pki / "token", "4711")
    return [
        ("PEM certificate chain and key files",
         {"cert": str(pki / "chain.pem"), "key": str(pki / "signer.key")}, clean),
        ("PKCS#12 file, password from QV_SIGN_PASSWORD", {"cert": str(pki / "signer.p12")},
         dict(clean, QV_SIGN_PASSWORD=PASSWORD)),
        ("PEM certificate and key in environment variables",
         {"cert": "env:QV_TEST_CERT", "key": "env:QV_TEST_KEY"},
         dict(clean, QV_TEST_CERT=(pki / "chain.pem").read_text(),
              QV_TEST_KEY=(pki / "signer.key").read_text())),
        ("PKCS#12 in an environment variable, in base64", {"cert": "env:QV_TEST_P12"},
         dict(clean, QV_TEST_P12=p12, QV_SIGN_PASSWORD=PASSWORD)),
        ("key on a PKCS#11 token (SoftHSM), PIN from QV_SIGN_PASSWORD",
         {"cert": str(pki / "chain.pem"), "key": uri, "pkcs11_module": module},
         dict(clean, **token_env, QV_SIGN_PASSWORD="4711")),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("exe", "recipe", "make-installer", "sign", "pe-tools", "ico", "product-name",
                 "version", "work"):
        parser.add_argument(f"--{name}", required=True)
    args = parser.parse_args()
    sys.path.insert(0, args.pe_tools)
    import check_pe
    from pe_reader import PeImage

    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    pki = signing_pki.make(work / "pki", PASSWORD)
    check = Check()
    unsigned = Path(args.exe).read_bytes()

    forms = key_forms(pki)
    for n, (what, config, env) in enumerate(forms):
        copy = work / f"form-{n}.exe"
        copy.write_bytes(unsigned)
        result = sign(args, work / f"form-{n}.json", config, copy, env)
        checked = verify(copy, pki)
        check.that(result.returncode == 0 and checked.returncode == 0 and SIGNER in checked.stdout,
                   f"{what}: signing {result.stderr.strip()}, verify {checked.stdout[-600:]}")
    what, config, env = forms[1]
    copy = work / "wrong-password.exe"
    copy.write_bytes(unsigned)
    result = sign(args, work / "wrong-password.json", config, copy,
                  dict(env, QV_SIGN_PASSWORD="not the pass phrase"))
    check.that(result.returncode != 0 and copy.read_bytes() == unsigned,
               "a wrong password: signing did not fail, or changed the file")

    # The release set, time-stamped: the program, then the installer that holds it (its
    # uninstaller signed before it is packed in, then the installer itself).
    release = work / "release"
    release.mkdir()
    exe = release / Path(args.exe).name
    installer = release / f"{exe.stem}-setup.exe"
    exe.write_bytes(unsigned)
    config = {"cert": str(pki / "chain.pem"), "key": str(pki / "signer.key"),
              "description": args.product_name, "url": "https://example.com/"}
    with signing_pki.TimeStampServer(pki) as tsa:
        config["timestamp_url"] = tsa.url
        env = forms[0][2]
        result = sign(args, work / "release.json", config, exe, env)
        check.that(result.returncode == 0, f"signing the program: {result.stderr}")
        made = subprocess.run([sys.executable, args.make_installer, "--recipe", args.recipe,
                               "--exe", str(exe), "--out", str(installer),
                               "--sign-config", str(work / "release.json")],
                              env=env, capture_output=True, text=True)
        check.that(made.returncode == 0, f"making the signed installer: {made.stdout}{made.stderr}")
        # One time stamp each for the program, the uninstaller and the installer.
        check.that(tsa.requests == 3, f"{tsa.requests} time stamps, want 3")

    for path in (exe, installer):
        if not path.is_file():
            check.that(False, f"{path} was not made")
            continue
        result = verify(path, pki)
        print(f"$ osslsigncode verify -CAfile root.pem -TSA-CAfile root.pem -in {path.name}")
        print(result.stdout)
        for want in ("Message digest algorithm  : SHA256", SIGNER,
                     "Timestamp Server Signature verification: ok",
                     "Signature verification: ok"):
            check.that(result.returncode == 0 and want in result.stdout,
                       f"{path.name}: verify exit {result.returncode}, no {want!r}")
        # One byte changed anywhere the signature covers breaks it.
        data = bytearray(path.read_bytes())
        data[len(data) // 2] ^= 0x01
        tampered = work / f"tampered-{path.name}"
        tampered.write_bytes(data)
        result = verify(tampered, pki)
        check.that(result.returncode != 0 and "MISMATCH" in result.stdout,
                   f"{path.name} changed by one byte still verifies: {result.stdout[-400:]}")

    # Signing adds the certificate table and sets the header checksum, nothing else: the
    # resources (version block, manifest, icon) and every other byte stay.
    if exe.is_file():
        signed = exe.read_bytes()
        pe = PeImage(signed)
        fields = set(range(pe.e_lfanew + 88, pe.e_lfanew + 92)) | \
            set(range(pe.e_lfanew + 24 + 112 + 8 * 4, pe.e_lfanew + 24 + 112 + 8 * 5))
        changed = [i for i, (a, b) in enumerate(zip(unsigned, signed)) if a != b]
        check.that(len(signed) > len(unsigned) and set(changed) <= fields,
                   f"signing changed bytes outside the checksum and certificate entry: "
                   f"{(changed or [])[:10]}")
        for difference in check_pe.check(str(exe), args.ico, args.product_name, args.version,
                                         signed=True):
            check.that(False, f"signed program: {difference}")
        check.that(PeImage(unsigned).resources() == pe.resources(),
                   "the signed program's resources differ from the unsigned one's")
        # The README's check of a download against the sources.
        stripped = work / "signature-removed.exe"
        subprocess.run(["osslsigncode", "remove-signature", "-in", str(exe), "-out",
                        str(stripped)], capture_output=True)
        subprocess.run([sys.executable, str(Path(args.sign).with_name("finalize_pe.py")),
                        str(stripped)], capture_output=True)
        check.that(stripped.is_file() and stripped.read_bytes() == unsigned,
                   "the signed program without its signature, finalised, is not the program")
    shutil.copyfile(pki / "root.pem", release / "root.pem")
    shutil.copyfile(pki / "root.der", release / "root.der")

    return check.report(f"{len(forms)} key forms, 2 release files, ")


if __name__ == "__main__":
    sys.exit(main())
