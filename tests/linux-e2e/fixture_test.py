"""The end-to-end tests' own servers: a connection that stalls holds up no other; a
connection the proxy's server refuses is tried again; a closed fixture leaves no thread
waiting to accept."""

import socket
import ssl
import tempfile
import threading
import time
import unittest
import urllib.request

from fixture import APP_HOST, Fixture, TlsServer


class Servers(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.fixture = Fixture(self.folder.name)
        self.addCleanup(self.folder.cleanup)
        self.addCleanup(self.fixture.close)

    def report(self, name):
        """Reports `name` over https, as a page does, through the proxy's tunnel."""
        context = ssl.create_default_context(cafile=self.fixture.cert)
        opener = urllib.request.build_opener(
            urllib.request.ProxyHandler({"https": self.fixture.proxy_url}),
            urllib.request.HTTPSHandler(context=context))
        with opener.open("https://%s/__report?k=%s&v=1" % (APP_HOST, name), timeout=5) as reply:
            return reply.status

    def test_a_silent_connection_holds_up_no_other(self):
        # A tunnel opened and left without a TLS hello, as a browser may leave one.
        silent = socket.create_connection(self.fixture.proxy.getsockname())
        self.addCleanup(silent.close)
        silent.sendall(b"CONNECT %s:443 HTTP/1.1\r\nHost: %s:443\r\n\r\n"
                       % (APP_HOST.encode(), APP_HOST.encode()))
        self.assertIn(b" 200 ", silent.recv(4096))
        self.assertEqual(self.report("after-silence"), 204)
        self.assertEqual(self.fixture.wait_report("after-silence", timeout=1), "1")

    def test_a_refused_connection_is_tried_again(self):
        # The https server stops listening for a moment: the proxy's connection to it is
        # refused, as the kernel now and then refuses one while it listens.
        https = self.fixture.https
        address, handler, context = https.server_address, https.RequestHandlerClass, https.context
        https.shutdown()
        https.server_close()

        def listen_again():
            time.sleep(0.2)
            self.fixture.https = TlsServer(address, handler, context)
            self.fixture.https.serve_forever()

        threading.Thread(target=listen_again, daemon=True).start()
        self.assertEqual(self.report("after-refusal"), 204)
        self.assertEqual(self.fixture.wait_report("after-refusal", timeout=1), "1")

    def test_closing_leaves_no_accept_waiting(self):
        # One still waiting on the closed socket's number would take connections meant
        # for the socket that gets the number next (the next fixture's proxy).
        with tempfile.TemporaryDirectory() as folder:
            fixture = Fixture(folder)
            fixture.close()
            self.assertFalse(fixture.proxy_thread.is_alive())


if __name__ == "__main__":
    unittest.main()
