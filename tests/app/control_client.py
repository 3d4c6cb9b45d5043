#!/usr/bin/env python3
"""A small control client for the end-to-end tests: one connection to the
editor's control server on 127.0.0.1, newline-delimited JSON requests, each
answered in order. Every wait is bounded."""
import json
import socket


class ControlClient:
    def __init__(self, port, timeout=30.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.sock.settimeout(timeout)
        self.buf = b""
        self.next_id = 1

    def close(self):
        self.sock.close()

    def request(self, method, params=None):
        rid = self.next_id
        self.next_id += 1
        line = {"id": rid, "method": method}
        if params is not None:
            line["params"] = params
        self.sock.sendall((json.dumps(line) + "\n").encode())
        reply = self.read_reply()
        if reply.get("id") != rid:
            raise AssertionError(f"reply id {reply.get('id')!r} for request {rid}: {reply}")
        return reply

    def read_reply(self):
        while b"\n" not in self.buf:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise AssertionError("the connection closed before a reply")
            self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        return json.loads(line)

    def ok(self, method, params=None):
        reply = self.request(method, params)
        if reply.get("ok") is not True:
            raise AssertionError(f"{method} failed: {reply}")
        return reply.get("result")
