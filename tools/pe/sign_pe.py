#!/usr/bin/env python3
"""Signs a finished Windows executable in place with an Authenticode signature (SHA-256),
through osslsigncode, and time-stamps it (RFC 3161) when the configuration names a server.

Usage: sign_pe.py --config SIGNING.json FILE.exe [--out SIGNED.exe]

Without --out the file is signed in place.

SIGNING.json (written by the build from its QV_SIGN_* settings, never kept in the sources):

    {"osslsigncode": "/usr/bin/osslsigncode",
     "cert": "...",            a PKCS#12 file (.p12, .pfx), or a PEM file of the signer's
                               certificate and its chain
     "key": "...",             with a PEM certificate: a PEM key file, or a PKCS#11 URI
                               ("pkcs11:...") of the key on a token
     "pkcs11_module": "...",   the token's PKCS#11 module, for a pkcs11: key
     "pkcs11_engine": "...",   OpenSSL's PKCS#11 engine (optional: osslsigncode's default)
     "timestamp_url": "...",   an RFC 3161 time-stamp server (optional)
     "description": "...", "url": "..."}   shown by Windows' signature dialog

"cert" and "key" may also be "env:NAME": the environment variable NAME holds the PEM text,
or a PKCS#12 file in base64, so a CI secret never has to be written into the build tree.
The password of the PKCS#12 file or key, or the token's PIN, comes from the environment
variable QV_SIGN_PASSWORD only.

The signed file is written only once its signature's digest checks; a failure leaves
the input as it was, writes nothing and stops the build.
"""
import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

PASSWORD_VARIABLE = "QV_SIGN_PASSWORD"


class SigningError(Exception):
    pass


def materialise(value, folder, name):
    """The path of a file holding what `value` names: the file itself, or, for env:NAME,
    a private copy of the variable's content in `folder`."""
    if not value.startswith("env:"):
        if not Path(value).is_file():
            raise SigningError(f"{value}: no such file")
        return value
    variable = value[4:]
    content = os.environ.get(variable)
    if not content:
        raise SigningError(f"the environment variable {variable} is not set or empty")
    if "-----BEGIN" in content:
        data, suffix = content.encode(), ".pem"
    else:
        try:
            data, suffix = base64.b64decode(content, validate=False), ".p12"
        except ValueError as e:
            raise SigningError(f"{variable} is neither PEM text nor base64: {e}") from e
    path = Path(folder) / (name + suffix)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    return str(path)


def is_pkcs12(path):
    if path.lower().endswith((".p12", ".pfx")):
        return True
    with open(path, "rb") as f:
        return b"-----BEGIN" not in f.read(4096)


def key_arguments(config, folder):
    cert = config.get("cert") or ""
    key = config.get("key") or ""
    if not cert:
        raise SigningError("the signing configuration names no certificate")
    cert_path = materialise(cert, folder, "cert")
    if key.startswith("pkcs11:"):
        module = config.get("pkcs11_module") or ""
        if not module:
            raise SigningError("a pkcs11: key needs the token's PKCS#11 module")
        arguments = ["-pkcs11module", module, "-certs", cert_path, "-key", key]
        if config.get("pkcs11_engine"):
            arguments[:0] = ["-pkcs11engine", config["pkcs11_engine"]]
        return arguments
    if is_pkcs12(cert_path):
        if key:
            raise SigningError("a PKCS#12 certificate carries its key: name no key")
        return ["-pkcs12", cert_path]
    if not key:
        raise SigningError("a PEM certificate needs a key (a PEM file or a pkcs11: URI)")
    return ["-certs", cert_path, "-key", materialise(key, folder, "key")]


def sign(config, path, out):
    tool = config.get("osslsigncode") or "osslsigncode"
    with tempfile.TemporaryDirectory(prefix="qv-sign-") as folder:
        command = [tool, "sign", *key_arguments(config, folder), "-h", "sha256"]
        password = os.environ.get(PASSWORD_VARIABLE)
        if password is not None:
            command += ["-readpass", "-"]
        for option, name in (("-n", "description"), ("-i", "url")):
            if config.get(name):
                command += [option, config[name]]
        if config.get("timestamp_url"):
            command += ["-ts", config["timestamp_url"]]
        signed = out.with_name(out.name + ".signing")
        signed.unlink(missing_ok=True)
        command += ["-in", str(path), "-out", str(signed)]
        try:
            run_signing(tool, command, password, signed)
            signed.chmod(path.stat().st_mode)
            os.replace(signed, out)
        finally:
            signed.unlink(missing_ok=True)


def run_signing(tool, command, password, signed):
    result = subprocess.run(command, input=password or "", capture_output=True, text=True)
    if result.returncode != 0 or not signed.is_file():
        raise SigningError(f"osslsigncode sign failed:\n{result.stdout}{result.stderr}")
    # The signature's digest must match the file and be SHA-256; whether the chain is
    # trusted is the release owner's to check (README, "Releasing").
    check = subprocess.run([tool, "verify", "-in", str(signed)], capture_output=True, text=True)
    lines = check.stdout.splitlines()
    digests = [line for line in lines if line.startswith("Calculated message digest")]
    algorithms = {line.split(":")[1].strip() for line in lines
                  if line.startswith("Message digest algorithm")}
    if len(digests) != 1 or "MISMATCH" in digests[0] or algorithms != {"SHA256"}:
        raise SigningError(f"the signed file does not verify:\n{check.stdout}{check.stderr}")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--config", required=True)
    parser.add_argument("file")
    parser.add_argument("--out")
    args = parser.parse_args(argv)
    try:
        config = json.loads(Path(args.config).read_text(encoding="utf-8"))
        sign(config, Path(args.file), Path(args.out or args.file))
    except (OSError, ValueError, SigningError) as e:
        sys.exit(f"sign_pe.py: {args.file}: {e}")


if __name__ == "__main__":
    main(sys.argv[1:])
