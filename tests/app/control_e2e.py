#!/usr/bin/env python3
"""Drives a running editor over its control server: authentication, the
command list, commands with and without waiting, the UI state, synthetic
input, a screenshot under the write root, a refused path, opening and
saving documents through the automation roots, and quitting.
Usage: control_e2e.py PORT WORK_DIR"""
import os
import shutil
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from control_client import ControlClient  # noqa: E402


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def png_bytes(width, height):
    """An RGBA PNG with a horizontal ramp."""
    rows = b"".join(b"\0" + b"".join(bytes((x * 40 % 256, 100, 200, 255)) for x in range(width))
                    for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def open_and_save(c, work):
    """app.open of a PNG under the read root, document.inspect, app.save to
    .qlmr and .png under the write root, and both files opened again."""
    with open(os.path.join(work, "read", "in.png"), "wb") as f:
        f.write(png_bytes(5, 3))
    opened = c.ok("app.open", {"path": "in.png"})
    check(opened == {"name": "in.png", "path": "in.png", "warnings": []}, f"app.open: {opened}")
    inspected = c.ok("engine.execute", {"command": "document.inspect"})
    check((inspected["width"], inspected["height"]) == (5, 3), f"the opened size: {inspected}")
    refused = c.request("app.save")
    check(refused.get("ok") is False and "pass `path`" in refused.get("error", ""),
          f"a PNG is not written back in place: {refused}")
    for name in ("out.qlmr", "out.png"):
        saved = c.ok("app.save", {"path": name})
        check(saved["path"] == name, f"app.save {name}: {saved}")
        shutil.copy(os.path.join(work, "write", name), os.path.join(work, "read", name))
    for name in ("out.qlmr", "out.png"):
        c.ok("app.open", {"path": name})
        again = c.ok("engine.execute", {"command": "document.inspect"})
        for key in ("width", "height", "mode", "depth"):
            check(again[key] == inspected[key], f"{name} reopens with the same {key}: {again[key]}")
        check(len(again["layers"]) == len(inspected["layers"]), f"{name} keeps its layers")


def main():
    port, work = int(sys.argv[1]), sys.argv[2]
    token = open(os.path.join(work, "token")).read().strip()
    c = ControlClient(port)
    check(c.request("ui.inspect") == {"id": 1, "ok": False, "error": "authentication required"},
          "a request before authentication is refused")
    c = ControlClient(port)
    c.ok("auth", {"token": token})

    commands = c.ok("engine.commands")
    ids = [row["id"] for row in commands]
    check(len(ids) == len(set(ids)), "command ids are unique")
    for expected in ("file.new", "file.close", "command.list", "jobs.list", "edit.undo"):
        check(expected in ids, f"{expected} is listed")

    before = c.ok("ui.inspect")
    check(before["document"] is None, "no document at start")
    check(before["tool"] == "Brush", f"the interface starts with the Brush tool: {before['tool']}")
    c.ok("engine.execute", {"command": "file.new", "params": {"width": 64, "height": 48}})
    c.ok("engine.execute", {"command": "file.new", "params": {"width": 32, "height": 16},
                            "wait": False})
    state = c.ok("ui.inspect")
    check(state["document"]["width"] == 32 and state["document"]["height"] == 16,
          f"the active document is the second one: {state['document']}")
    check(state["frame"] > before["frame"], "the frame counter advances")

    frame = state["frame"]
    check(c.ok("ui.type", {"text": "abc"}) is None, "ui.type answers null")
    after_type = c.ok("ui.inspect")["frame"]
    check(after_type >= frame + 1, "ui.type is answered after a frame consumed it")
    check(c.ok("ui.key", {"key": "Escape"}) is None, "ui.key answers null")
    check(c.ok("ui.inspect")["frame"] > after_type, "ui.key is answered after its frame")

    layout = c.ok("engine.execute", {"command": "prefs.get", "params": {"path": "panelLayout"}})
    check(layout["workspace"] == "Essentials" and layout["panels"]["layers"] is True
          and layout["dockTabs"]["layers"] == 0,
          f"the drawn frames captured the panel layout into the preferences: {layout}")

    window = c.ok("ui.inspect")["window"]
    shot = c.ok("ui.screenshot", {"path": "shot.png"})
    check(shot["path"] == "shot.png", "the path as given")
    png = open(os.path.join(work, "write", "shot.png"), "rb").read()
    check(png[:8] == b"\x89PNG\r\n\x1a\n", "a PNG file")
    width, height = struct.unpack(">II", png[16:24])
    check((width, height) == (shot["width"], shot["height"]), "the reply gives the file's size")
    expected = (round(window["width"] * window["pixelsPerPoint"]),
                round(window["height"] * window["pixelsPerPoint"]))
    check((width, height) == expected, f"the window's pixel size {expected}, got {(width, height)}")

    outside = c.request("ui.screenshot", {"path": "/tmp/outside.png"})
    check(outside.get("ok") is False and outside.get("error") ==
          "automation path rejected: absolute paths are not allowed: `/tmp/outside.png`",
          f"a path outside the root is refused: {outside}")

    open_and_save(c, work)

    check(c.ok("app.quit") is None, "app.quit answers null")
    print("control end-to-end: all checks passed")


if __name__ == "__main__":
    main()
