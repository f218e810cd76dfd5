#!/usr/bin/env python3
"""A loopback HTTPS server for the update round trip.

    https_server.py FOLDER CERT KEY PORT_FILE

Serves /windows/latest.json and /windows/NAME.exe from FOLDER; /windows/short.exe announces
the length of new.exe and ends half-way; /windows/hang.exe answers nothing for longer than the
client waits. Listens on 127.0.0.1 (a free port, written to PORT_FILE) and stops by itself.
"""
import http.server
import os
import ssl
import sys
import threading
import time

folder, cert, key, port_file = sys.argv[1:5]
LIFETIME = 300  # seconds
HANG = 45       # longer than the client's 30-second receive limit


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        name = self.path.rsplit("/", 1)[-1]
        if not self.path.startswith("/windows/"):
            self.send_error(404)
        elif name == "hang.exe":
            time.sleep(HANG)
        elif name == "short.exe":
            body = open(os.path.join(folder, "new.exe"), "rb").read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif os.path.isfile(os.path.join(folder, name)):
            body = open(os.path.join(folder, name), "rb").read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
threading.Timer(LIFETIME, server.shutdown).start()
server.serve_forever()
