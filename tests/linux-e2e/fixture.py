"""Local network for the end-to-end tests: a TLS server for the made-up web application
host and a foreign https origin, a plain http server, and a proxy that the test build of
the program sends every request through (CONNECT for https, absolute-form for http).

Pages steer themselves through two fixture paths on every host:
  /__report?k=<name>&v=<value>   records a result (Fixture.reports)
  /__next?n=<index>              long-polls the action with that index that the test
                                 queued (a page whose request was stopped asks again)
and three more shape the answers:
  /__redirect?to=<address>       answers 302 to the address
  /__auth[?realm=R]              answers 401 asking for Basic credentials of the realm R
                                 (AUTH_REALM by default), with auth.html for a body
  /__restart                     forgets every host's queued actions, the reports and
                                 the requests, and answers 302 to the page that
                                 Fixture.restart names: that page starts afresh
  <page>?delay=<ms>              answers the page after that many milliseconds
Every request is recorded (Fixture.requests) with its scheme, host, path, Cookie and
cache directives (Cache-Control and Pragma).
"""

import copy
import os
import select
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

APP_HOST = "app.quarvel.test"
FOREIGN_HOST = "foreign.quarvel.test"
PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
SITES = {APP_HOST: "app", FOREIGN_HOST: "foreign"}
AUTH_REALM = "QUARVEL: your session expired, sign in again"


def make_certificate(folder):
    """A self-signed certificate for both test hosts; the program trusts it for them."""
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-keyout", key, "-out", cert, "-subj", "/CN=" + APP_HOST,
         "-addext", "subjectAltName=DNS:%s,DNS:%s" % (APP_HOST, FOREIGN_HOST)],
        check=True, capture_output=True)
    return cert, key


class QuietServer(ThreadingHTTPServer):
    """Requests that the browser stops midway (a navigation stops the document's loads)
    are no error of the fixture."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (OSError, ssl.SSLError)):
            super().handle_error(request, client_address)


class TlsServer(QuietServer):
    """Each connection's TLS handshake runs in the connection's own thread. Done in accept
    (a listening socket wrapped in TLS), one connection that never says hello, such as a
    tunnel the browser opened and left idle, would hold up every https request behind it
    until the proxy gives the tunnel up after 30 s."""

    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def finish_request(self, request, client_address):
        with self.context.wrap_socket(request, server_side=True) as secure:
            super().finish_request(secure, client_address)


class Fixture:
    def __init__(self, folder, pages=PAGES):
        self.pages = pages
        self.cert, self.key = make_certificate(folder)
        self.requests = []
        self.reports = []
        self.actions = {host: [] for host in SITES}
        self.headers = {}  # path -> extra response headers
        self.restarts = 0
        self.proxy_errors = []  # what broke off the proxy's connections, for failure messages
        self.restart_to = "/"
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, self.key)
        self.https = TlsServer(("127.0.0.1", 0), self._handler("https"), context)
        self.http = QuietServer(("127.0.0.1", 0), self._handler("http"))
        self.proxy = socket.create_server(("127.0.0.1", 0))
        self.proxy_thread = threading.Thread(target=self._serve_proxy, daemon=True)
        self.threads = [
            threading.Thread(target=self.https.serve_forever, daemon=True),
            threading.Thread(target=self.http.serve_forever, daemon=True),
            self.proxy_thread,
        ]
        for thread in self.threads:
            thread.start()

    @property
    def proxy_url(self):
        return "http://127.0.0.1:%d" % self.proxy.getsockname()[1]

    def close(self):
        self.https.shutdown()
        self.http.shutdown()
        # The proxy's accept must have returned before its socket is closed: a thread that
        # has taken the descriptor's number but not yet entered accept() would accept on
        # whatever socket is given that number next, such as the next fixture's proxy, and
        # tunnel the browser's connection to this fixture's servers, gone by then (seen
        # under load: a page's script refused for a second, then cut off). Shutting the
        # listening socket down wakes an accept() in progress and fails one to come.
        self.proxy.shutdown(socket.SHUT_RDWR)
        self.proxy_thread.join()
        self.proxy.close()
        self.https.server_close()
        self.http.server_close()

    # ---- what the tests use

    def act(self, action, host=APP_HOST):
        with self.changed:
            self.actions[host].append(action)
            self.changed.notify_all()

    def _action(self, host, index, timeout=10):
        deadline = time.monotonic() + timeout
        with self.changed:
            while index >= len(self.actions.get(host, [])):
                left = deadline - time.monotonic()
                if left <= 0:
                    return ""
                self.changed.wait(left)
            return self.actions[host][index]

    def ask(self, action, name=None, host=APP_HOST, timeout=30):
        """Queues an action and waits for the report `name` (the action's own by default)
        the page makes after it: an earlier report of the same name does not count."""
        mark = self.mark()
        self.act(action, host)
        return self.wait_report(name or action, timeout, after=mark)

    def restart(self, to, timeout=30):
        """Sends the page that steers itself, of either host, to `to` through /__restart
        (steer.js's "restart"), and waits until it went."""
        deadline = time.monotonic() + timeout
        with self.changed:
            done = self.restarts + 1
            self.restart_to = to
            for queue in self.actions.values():
                queue.append("restart")
            self.changed.notify_all()
            while self.restarts < done:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("the page did not restart; reports: %r" % self.reports)
                self.changed.wait(left)

    def mark(self):
        """The place of the next report, for wait_report's `after`."""
        with self.lock:
            return len(self.reports)

    def wait_report(self, name, timeout=30, after=0):
        """The value of the first report `name` (of those from the mark `after` on),
        waiting for it."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for key, value in self.reports[after:]:
                    if key == name:
                        return value
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no report %r; reports: %r; the last requests: %r; "
                                         "the proxy's errors: %r"
                                         % (name, self.reports,
                                            [r["host"] + r["path"][:80]
                                             for r in self.requests[-12:]],
                                            self.proxy_errors[-6:]))
                self.changed.wait(left)

    def snapshot(self):
        """A copy that keeps the requests and reports so far, to read after a restart."""
        with self.lock:
            kept = copy.copy(self)
            kept.requests, kept.reports = list(self.requests), list(self.reports)
        return kept

    def requested(self, scheme, host, path_prefix):
        with self.lock:
            return [r for r in self.requests
                    if r["scheme"] == scheme and r["host"] == host
                    and r["path"].startswith(path_prefix)]

    # ---- servers

    def _record(self, entry, report=None):
        with self.changed:
            self.requests.append(entry)
            if report:
                self.reports.append(report)
            self.changed.notify_all()

    def _handler(self, scheme):
        fixture = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                target = urllib.parse.urlsplit(self.path)
                host = (target.hostname or self.headers.get("Host", "")).split(":")[0]
                path = target.path or "/"
                full = path + ("?" + target.query if target.query else "")
                query = dict(urllib.parse.parse_qsl(target.query, keep_blank_values=True))
                report = (query.get("k"), query.get("v")) if path == "/__report" else None
                cache = ";".join(filter(None, (self.headers.get("Cache-Control"),
                                               self.headers.get("Pragma"))))
                fixture._record({"scheme": scheme, "host": host, "path": full,
                                 "cookie": self.headers.get("Cookie", ""), "cache": cache},
                                report)
                if path == "/__report":
                    return self._send(204, b"", "text/plain")
                if path == "/__next":
                    action = fixture._action(host, int(query.get("n", "0")))
                    return self._send(200, action.encode(), "text/plain")
                if path == "/__redirect":
                    return self._send(302, b"", "text/plain", {"Location": query.get("to", "/")})
                if path == "/__auth":
                    with open(os.path.join(fixture.pages, "auth.html"), "rb") as f:
                        return self._send(401, f.read(), "text/html; charset=utf-8",
                                          {"WWW-Authenticate": 'Basic realm="%s"'
                                           % query.get("realm", AUTH_REALM)})
                if path == "/__restart":
                    with fixture.changed:
                        for queue in fixture.actions.values():
                            queue.clear()
                        fixture.reports.clear()
                        fixture.requests.clear()
                        fixture.restarts += 1
                        to = fixture.restart_to
                        fixture.changed.notify_all()
                    return self._send(302, b"", "text/plain", {"Location": to})
                if "delay" in query:
                    time.sleep(int(query["delay"]) / 1000)
                site = SITES.get(host)
                name = "index.html" if path == "/" else path.lstrip("/")
                file = os.path.join(fixture.pages, site, name) if site else None
                if file and not os.path.isfile(file):
                    file = os.path.join(fixture.pages, name)  # shared by both sites
                if not file or not os.path.isfile(file):
                    return self._send(404, b"not found", "text/plain")
                with open(file, "rb") as f:
                    body = f.read()
                self._send(200, body, "text/html; charset=utf-8", fixture.headers.get(path, {}))

            def _send(self, status, body, kind, extra=None):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for key, value in (extra or {}).items():
                    self.send_header(key, value)
                self.end_headers()
                self.wfile.write(body)

        return Handler

    def _serve_proxy(self):
        while True:
            try:
                client, _ = self.proxy.accept()
            except OSError:
                return
            threading.Thread(target=self._proxy_one, args=(client,), daemon=True).start()

    def _proxy_one(self, client):
        try:
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = client.recv(4096)
                if not chunk:
                    return
                head += chunk
            method = head.split(b" ", 1)[0]
            if method == b"CONNECT":
                upstream = self._connect(self.https.server_address)
                client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                rest = head.split(b"\r\n\r\n", 1)[1]
            else:
                upstream = self._connect(self.http.server_address)
                rest = head
            if rest:
                upstream.sendall(rest)
            self._pipe(client, upstream)
        except OSError as error:
            self.proxy_errors.append("%s: %r" % (head.split(b"\r\n", 1)[0][:80], error))
        finally:
            client.close()

    @staticmethod
    def _connect(address, tries=20):
        """A connection to one of the fixture's own servers, which listen all along. Now
        and then, on a loaded machine, the kernel refuses one connection to them all the
        same (seen: refused 50 ms after a connection to the same server went through, the
        next one through again); the proxy would then drop the browser's request unanswered,
        a page's script or the page itself failing to load."""
        for attempt in range(tries):
            try:
                return socket.create_connection(address)
            except ConnectionRefusedError:
                if attempt == tries - 1:
                    raise
                time.sleep(0.05)

    @staticmethod
    def _pipe(a, b):
        try:
            while True:
                readable, _, _ = select.select([a, b], [], [], 30)
                if not readable:
                    return
                for source in readable:
                    data = source.recv(65536)
                    if not data:
                        return
                    (b if source is a else a).sendall(data)
        finally:
            b.close()
