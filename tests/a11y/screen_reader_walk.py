#!/usr/bin/python3
"""The client as a screen reader meets it: the real executable on a virtual display, read over AT-SPI
(the bus Orca uses) and driven with key presses only, against the reference backend.

Run inside a private D-Bus session (CTest does: dbus-run-session), with the executable and the
backend script as arguments:
    screen_reader_walk.py --app build/bin/ostrel --backend backend/server.py
"""
import argparse
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

ARGS = None
PASSWORD = "ostrel-demo"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Stack:
    """Backend, display, keyring and client, torn down in reverse."""

    def __init__(self):
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="ostrel-a11y-")

    def start_backend(self):
        port = free_port()
        data = os.path.join(self.tmp, "data")
        os.makedirs(data)
        proc = subprocess.Popen([ARGS.python, ARGS.backend, "--host", "127.0.0.1", "--port", str(port),
                                 "--data-dir", data, "--demo"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(proc)
        line = proc.stdout.readline()
        if "OSTREL_BACKEND_LISTENING" not in line:
            raise RuntimeError("backend did not start: " + line)
        self.url = line.split()[-1]

    def start_display(self):
        read, write = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        self.procs.append(proc)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()

    def start_client(self):
        home = os.path.join(self.tmp, "home")
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "Ostrel", "Ostrel"))
        with open(os.path.join(config, "Ostrel", "Ostrel", "deployment.json"), "w") as f:
            json.dump({"backend_url": self.url}, f)
        env = dict(os.environ)
        for key in ("QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QML_IMPORT_PATH"):
            env.pop(key, None)
        env.update({"DISPLAY": self.display, "HOME": home, "XDG_CONFIG_HOME": config,
                    "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QUICK_BACKEND": "software",
                    "QT_QPA_PLATFORMTHEME": ""})
        # The sign-in is kept in the credential store; a fresh keyring unlocked with a known
        # password stands in for the user's.
        keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"],
                                 input="a11y", capture_output=True, text=True, env=env, timeout=30)
        for line in keyring.stdout.splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                env[key] = value
        self.env = env
        proc = subprocess.Popen([ARGS.app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        self.client = proc

    def keys(self, *keys):
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], env={"DISPLAY": self.display}, check=True)
            time.sleep(0.15)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], env={"DISPLAY": self.display}, check=True)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
        subprocess.run(["pkill", "-f", "gnome-keyring-daemon --unlock --components=secrets"], check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)


def api(url, path, token=None, body=None):
    request = urllib.request.Request(url + path, method="POST" if body is not None else "GET")
    request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    data = json.dumps(body).encode() if body is not None else None
    with urllib.request.urlopen(request, data, timeout=10) as answer:
        return json.loads(answer.read() or b"{}")


def walk(node, into):
    if node is None:
        return into
    into.append(node)
    try:
        count = node.childCount
    except Exception:
        return into
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), into)
        except Exception:
            pass
    return into


def pump(seconds):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


class ScreenReaderWalk(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stack = Stack()
        try:
            cls.stack.start_backend()
            cls.stack.start_display()
            cls.stack.start_client()
            cls.app = cls.wait_for(cls.find_app, 30, "the client on the accessibility bus")
        except Exception:
            cls.stack.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.stack.stop()

    @staticmethod
    def wait_for(probe, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            pump(0.1)
            found = probe()
            if found:
                return found
            time.sleep(0.2)
        raise AssertionError("timed out waiting for " + what)

    @classmethod
    def find_app(cls):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == cls.stack.client.pid:
                return app
        return None

    def nodes(self):
        return walk(self.app, [])

    def focused(self):
        # A focus scope holding the keyboard is focused too; the innermost focused object is the
        # one a screen reader speaks.
        found = None
        for node in self.nodes():
            try:
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    found = node
            except Exception:
                pass
        return found

    def describe(self, node):
        return "%s %r" % (node.getRoleName(), node.name) if node else "nothing"

    def test_walk(self):
        s = self.stack
        # Sign in with the keyboard alone: the form's first field has the keyboard.
        field = self.wait_for(lambda: (lambda f: f if f is not None and f.getRole() == pyatspi.ROLE_TEXT else None)(self.focused()),
                              30, "the first field of the sign-in form")
        self.assertTrue(field.name, "the e-mail field has a name")
        s.type("alice@demo.ostrel.test")
        s.keys("Tab")
        password = self.wait_for(lambda: (lambda f: f if f is not None and f.getRole() == pyatspi.ROLE_PASSWORD_TEXT else None)(self.focused()),
                                 10, "the password field, marked as one")
        # Qt Quick keeps a password field's name to itself; the label is read from its description.
        self.assertEqual(password.name or password.description, "Password")
        s.type(PASSWORD)
        s.keys("Return")

        # After sign-in the keyboard is somewhere a user can start from: the server rail.
        after = self.wait_for(lambda: (lambda f: f if f is not None and f.getRole() != pyatspi.ROLE_PASSWORD_TEXT
                                       and f.getRole() != pyatspi.ROLE_TEXT else None)(self.focused()),
                              30, "focus after sign-in")
        self.assertEqual(after.getRole(), pyatspi.ROLE_PUSH_BUTTON, self.describe(after))
        self.assertTrue(after.name, self.describe(after))

        # To a channel by keyboard: down the rail to the first server, Enter, F6 to its channel
        # list, arrows to #general, Enter.
        s.keys("Down")
        server = self.focused()
        self.assertTrue(server is not None and server.name.startswith("Ostrel HQ"), self.describe(server))
        s.keys("Return")
        pump(1.0)
        s.keys("F6")
        reached = None
        for _ in range(12):
            node = self.focused()
            if node is not None and node.name.startswith("general"):
                reached = node
                break
            s.keys("Down")
        self.assertIsNotNone(reached, "a channel named general is reachable with the arrows; last focus: "
                             + self.describe(self.focused()))
        s.keys("Return")
        composer = self.wait_for(lambda: (lambda f: f if f is not None and f.getRole() == pyatspi.ROLE_TEXT else None)(self.focused()),
                                 15, "the composer taking the keyboard")
        self.assertIn("general", composer.name, "the composer says where it writes: " + self.describe(composer))

        # A message row reads author, time and text in its name.
        def message_rows():
            return [n for n in self.nodes() if n.getRole() == pyatspi.ROLE_LIST_ITEM and re.match(r"^\S.*, .*\d.*\. ", n.name or "")]
        rows = self.wait_for(lambda: message_rows() or None, 20, "message rows")
        self.assertTrue(any(re.match(r"^[^,]+, [^.]*\d{1,2}:\d{2}[^.]*\. .+", r.name) for r in rows),
                        [r.name for r in rows][:5])

        # Everything a push button is has a name, and nothing reads "undefined".
        nameless = []
        undefined = []
        for node in self.nodes():
            try:
                role, name, description = node.getRole(), node.name or "", node.description or ""
                showing = node.getState().contains(pyatspi.STATE_SHOWING)
            except Exception:
                continue
            if role == pyatspi.ROLE_PUSH_BUTTON and showing and not name.strip():
                nameless.append(node.getRoleName())
            if "undefined" in name or "undefined" in description:
                undefined.append(self.describe(node))
        self.assertEqual(nameless, [], "push buttons without a name")
        self.assertEqual(undefined, [], "names or descriptions reading undefined")

        # A message from someone else in the open channel is announced.
        heard = []

        def listener(event):
            try:
                source = event.source
                if source.getRole() in (pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT):
                    heard.append(source.name or "")
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(listener, "object:state-changed:showing",
                                               "object:property-change:accessible-name")
        try:
            pump(0.5)
            bob = api(s.url, "/api/auth/login", body={"email": "bob@demo.ostrel.test", "password": PASSWORD})
            token = bob["access_token"]
            hq = next(sv for sv in api(s.url, "/api/servers", token)["servers"] if sv["name"] == "Ostrel HQ")
            channels = [c for cat in api(s.url, "/api/servers/%s/channels" % hq["id"], token)["categories"]
                        for c in cat["channels"]]
            general = next(c for c in channels if c["name"] == "general")
            api(s.url, "/api/channels/%s/messages" % general["id"], token, {"content": "Heard over the bus"})
            self.wait_for(lambda: any("Heard over the bus" in h for h in heard) or None, 15,
                          "an announcement of the new message; heard: %r" % heard)
            # Spoken as the row would be: who, then what.
            self.assertIn("Bob Lindqvist: Heard over the bus", heard)
        finally:
            pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:showing",
                                                     "object:property-change:accessible-name")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--backend", required=True)
    parser.add_argument("--python", default="/usr/bin/python3")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
