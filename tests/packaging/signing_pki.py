"""Throwaway signing material for the tests, made with OpenSSL when the test runs: a root
certificate, a code-signing certificate and a time-stamping certificate issued by it, and
an RFC 3161 time-stamp server on 127.0.0.1 that answers with `openssl ts -reply`."""
import http.server
import subprocess
import tempfile
import threading
from pathlib import Path

LEAVES = {
    "signer": "codeSigning",
    "tsa": "timeStamping",
}
TSA_CONFIG = """[tsa]
default_tsa = qv_tsa
[qv_tsa]
serial = {serial}
crypto_device = builtin
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
other_policies = 1.3.6.1.4.1.55555.2
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make(folder, password):
    """Writes root.pem, signer.pem and signer.key (PEM), chain.pem (signer and root),
    signer.p12 (with `password`), tsa.pem and tsa.key into `folder`."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key",
            "-out", "root.pem", "-days", "2", "-subj", "/CN=QUARVEL test root/O=QUARVEL",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    for serial, (name, usage) in enumerate(LEAVES.items(), start=2):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key",
                "-out", f"{name}.csr", "-subj", f"/CN=QUARVEL test {name}/O=QUARVEL", cwd=folder)
        (folder / f"{name}.ext").write_text(
            "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
            f"extendedKeyUsage=critical,{usage}\n")
        openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "root.pem", "-CAkey", "root.key",
                "-set_serial", str(serial), "-days", "2", "-extfile", f"{name}.ext",
                "-out", f"{name}.pem", cwd=folder)
    (folder / "chain.pem").write_bytes((folder / "signer.pem").read_bytes()
                                       + (folder / "root.pem").read_bytes())
    openssl("pkcs12", "-export", "-in", "signer.pem", "-inkey", "signer.key",
            "-certfile", "root.pem", "-out", "signer.p12", "-passout", f"pass:{password}",
            cwd=folder)
    openssl("x509", "-in", "root.pem", "-outform", "DER", "-out", "root.der", cwd=folder)
    return folder


SOFTHSM_MODULE = "/usr/lib/softhsm/libsofthsm2.so"


def token(folder, pin):
    """A SoftHSM token in `folder` holding signer.key: returns the environment that finds
    it, the PKCS#11 module and the key's URI."""
    folder = Path(folder)
    (folder / "tokens").mkdir(parents=True)
    conf = folder / "softhsm2.conf"
    conf.write_text(f"directories.tokendir = {folder / 'tokens'}\nobjectstore.backend = file\n"
                    "log.level = ERROR\n")
    env = {"SOFTHSM2_CONF": str(conf)}
    openssl("pkcs8", "-topk8", "-nocrypt", "-in", str(folder.parent / "signer.key"),
            "-out", "key.pk8", cwd=folder)
    for command in (["--init-token", "--free", "--label", "qv-test", "--pin", pin,
                     "--so-pin", pin + "0"],
                    ["--import", "key.pk8", "--token", "qv-test", "--label", "signer",
                     "--id", "01", "--pin", pin]):
        subprocess.run(["softhsm2-util", *command], cwd=folder, env=env, check=True,
                       capture_output=True)
    (folder / "key.pk8").unlink()
    return env, SOFTHSM_MODULE, "pkcs11:token=qv-test;object=signer;type=private"


class TimeStampServer:
    """An RFC 3161 server over HTTP (POST application/timestamp-query) for the life of a
    `with` block; `url` is its address and `requests` counts what it answered."""

    def __init__(self, folder):
        self.folder = Path(folder)
        (self.folder / "tsa.cnf").write_text(TSA_CONFIG.format(serial=self.folder / "tsa.serial"))
        (self.folder / "tsa.serial").write_text("01\n")
        self.requests = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                body = server.reply(query)
                self.send_response(200 if body else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.http.server_address[1]}/"

    def reply(self, query):
        with tempfile.TemporaryDirectory() as tmp:
            (Path(tmp) / "query").write_bytes(query)
            result = subprocess.run(
                ["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile",
                 f"{tmp}/query", "-signer", "tsa.pem", "-inkey", "tsa.key",
                 "-chain", "root.pem", "-out", f"{tmp}/reply"],
                cwd=self.folder, capture_output=True)
            if result.returncode != 0:
                return b""
            self.requests += 1
            return (Path(tmp) / "reply").read_bytes()

    def __enter__(self):
        threading.Thread(target=self.http.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.http.shutdown()
        self.http.server_close()
