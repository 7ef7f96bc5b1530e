#!/usr/bin/env python3
"""Plays an exported web page in headless Chromium, for the web player's end-to-end test.

Usage: web_play.py PAGE_DIR SHOTS_DIR

Serves PAGE_DIR on 127.0.0.1 (a free port), opens it in headless Chromium driven through the
DevTools protocol (a websocket client of the standard library), and:
  1. waits until the page runs and the title shows, and saves SHOTS_DIR/title.png;
  2. starts a game with Enter, holds fire and climbs into the enemies' path, saves
     SHOTS_DIR/game.png while playing, and waits until the game is over and the result
     page has saved the score;
  3. reloads the page and waits for the title again.
Every line the game logs (the browser's console) is printed as "log: LINE". Waits are on the
page's state and its log lines, each bounded; the script ends with status 1 when one runs out.
"""
import base64
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

PAGE_DIR, SHOTS_DIR = sys.argv[1], sys.argv[2]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=PAGE_DIR, **kwargs)

    def log_message(self, *args):
        pass


class Socket:
    """The client side of a websocket: text frames only, as DevTools speaks."""

    def __init__(self, url):
        host_port, path = url[len("ws://"):].split("/", 1)
        host, port = host_port.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += self.sock.recv(1)
        if b" 101 " not in reply.split(b"\r\n")[0]:
            raise RuntimeError("no websocket: " + reply.decode(errors="replace"))

    def send(self, text):
        data = text.encode()
        header = bytes([0x81])
        if len(data) < 126:
            header += bytes([0x80 | len(data)])
        elif len(data) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
        mask = os.urandom(4)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def exact(self, n):
        out = b""
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise RuntimeError("the browser closed the connection")
            out += chunk
        return out

    def receive(self):
        message = b""
        while True:
            first, second = self.exact(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self.exact(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self.exact(8))[0]
            payload = self.exact(length)
            opcode = first & 0x0F
            if opcode == 9:  # ping
                continue
            message += payload
            if first & 0x80:
                return message.decode(errors="replace")


class Browser:
    def __init__(self, url):
        self.profile = tempfile.mkdtemp(prefix="kelvo-chromium-")
        port = free_port()
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--mute-audio",
             "--autoplay-policy=no-user-gesture-required", f"--remote-debugging-port={port}",
             f"--user-data-dir={self.profile}", "--window-size=560,403", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while True:
            try:
                targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json", timeout=2))
                page = next(t for t in targets if t.get("type") == "page")
                break
            except Exception:
                if time.time() > deadline:
                    raise RuntimeError("Chromium did not start")
                time.sleep(0.2)
        self.ws = Socket(page["webSocketDebuggerUrl"])
        self.next_id = 0
        self.logs = []
        self.call("Runtime.enable")
        self.call("Page.enable")
        # The page exactly the game's size, so that the canvas is shown at scale 1.
        self.call("Emulation.setDeviceMetricsOverride", width=560, height=403, deviceScaleFactor=1,
                  mobile=False)
        self.call("Page.navigate", url=url)

    def handle(self, message):
        if message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            print("page error: " + details.get("exception", {}).get("description", details.get("text", "")),
                  flush=True)
        if message.get("method") == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", "")) for a in message["params"]["args"])
            for line in text.splitlines():
                self.logs.append(line)
                print("log: " + line, flush=True)

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.handle(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def wait_for(self, what, test, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if test():
                return
            self.call("Runtime.evaluate", expression="0")  # lets console events arrive
            time.sleep(0.1)
        raise RuntimeError("timed out waiting for " + what)

    def logged(self, prefix, since=0):
        return any(line.startswith(prefix) for line in self.logs[since:])

    def key(self, kind, code, name):
        self.call("Input.dispatchKeyEvent", type=kind, windowsVirtualKeyCode=code,
                  nativeVirtualKeyCode=code, code=name, key=name)

    def tap(self, code, name):
        self.key("keyDown", code, name)
        time.sleep(0.1)
        self.key("keyUp", code, name)

    def screenshot(self, file):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(file, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def frames(browser):
    return browser.evaluate("Module.kelvoFrames || 0") or 0


def wait_running(browser, since):
    browser.wait_for("the page to run",
                     lambda: browser.evaluate("Module.kelvoState") in ("running", "failed"), 120)
    if browser.evaluate("Module.kelvoState") == "failed":
        raise RuntimeError("the page did not start")
    browser.wait_for("the title", lambda: browser.logged("high score ", since), 60)
    start = frames(browser)
    browser.wait_for("frames on the canvas", lambda: frames(browser) > start + 30, 30)


def main():
    os.makedirs(SHOTS_DIR, exist_ok=True)
    port = free_port()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), QuietHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = Browser(f"http://127.0.0.1:{port}/index.html")
    try:
        wait_running(browser, 0)
        browser.screenshot(os.path.join(SHOTS_DIR, "title.png"))

        # START is chosen on the title: Enter takes it. Fire held, the ship climbs into the
        # saucers' path and waits there until its last ship is lost.
        since = len(browser.logs)
        browser.tap(13, "Enter")
        browser.key("keyDown", 90, "KeyZ")
        time.sleep(2)
        browser.screenshot(os.path.join(SHOTS_DIR, "game.png"))
        browser.key("keyDown", 38, "ArrowUp")
        time.sleep(1)
        browser.key("keyUp", 38, "ArrowUp")
        browser.wait_for("the game's end", lambda: browser.logged("game over: ", since), 120)
        browser.key("keyUp", 90, "KeyZ")
        browser.wait_for("the result page", lambda: browser.logged("score ", since) and
                         any(l.startswith("score ") and " place " in l for l in browser.logs[since:]), 30)
        # The card is written when the result page opens, before its line is logged; the
        # browser keeps it once the save that the write started has ended.
        browser.wait_for("the card saved in the browser",
                         lambda: browser.evaluate("Module.kelvoSaving()") is False, 30)
        if not browser.evaluate("Module.kelvoSaves"):
            raise RuntimeError("the browser saved nothing")

        since = len(browser.logs)
        browser.call("Page.reload")
        wait_running(browser, since)
        browser.screenshot(os.path.join(SHOTS_DIR, "reloaded.png"))
        print("done", flush=True)
        return 0
    except Exception as error:
        print("web_play: " + str(error), flush=True)
        return 1
    finally:
        browser.close()
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
