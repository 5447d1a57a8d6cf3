#!/usr/bin/python3
"""Two Ostrel clients in a bounded chat on the demo backend, and their resident memory over time.

Alice and Bob each run the real client (their own X display, session bus, keyring and signed-in
session) with #general of Ostrel HQ open. A driver speaks for both over the backend's API, a few
times a second: messages into the server's text channels, reactions, edits of their own messages,
now and then an upload with a message; every 20 s each client moves to the next channel
(Ctrl+Alt+Down), so channels are opened, left and reopened throughout. Every 10 s the resident
memory of both clients is sampled from /proc, and Alice's is split by kind (C heap, other anonymous
memory, files) with her mapping and thread counts into `<csv>-alice-kinds.csv`.

    bench/soak.py [--minutes 20] [--warmup 3] [--build build] [--csv soak.csv]

Growth is reported as the median of the last two minutes minus the median of the two minutes after
the warm-up. Needs Xvfb, xdotool, dbus-run-session and gnome-keyring.
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import start_backend  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def call(base, path, body=None, token=None, method=None, data=None, headers=None):
    hdrs = {"Content-Type": "application/json", **(headers or {})}
    if token:
        hdrs["Authorization"] = f"Bearer {token}"
    payload = data if data is not None else (json.dumps(body).encode() if body is not None else None)
    request = urllib.request.Request(base + path if path.startswith("/") else path, data=payload,
                                     headers=hdrs, method=method)
    with urllib.request.urlopen(request, timeout=10) as response:
        text = response.read()
        return json.loads(text) if text else {}


CLIENT = r'''
set -e
printf soak | gnome-keyring-daemon --unlock --components=secrets > "$HOME/keyring.env"
set -a; . "$HOME/keyring.env"; set +a
OSTREL_BENCH_LOGIN="$EMAIL" "$BUILD/bench/bench_startup_signed_in" > /dev/null
exec $WRAP "$BUILD/bin/ostrel"
'''


class Client:
    def __init__(self, name, email, display, base, build, wrap=""):
        self.name, self.display = name, display
        self.home = tempfile.mkdtemp(prefix=f"ostrel-soak-{name}-")
        config = os.path.join(self.home, ".config")
        os.makedirs(os.path.join(config, "Ostrel", "Ostrel"))
        with open(os.path.join(config, "Ostrel", "Ostrel", "deployment.json"), "w") as out:
            json.dump({"backend_url": base}, out)
        self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1400x900x24"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        env = {**os.environ, "HOME": self.home, "XDG_CONFIG_HOME": config, "DISPLAY": f":{display}",
               "EMAIL": email, "BUILD": os.path.abspath(build), "WRAP": wrap}
        self.log = open(os.path.join(self.home, "client.log"), "w")
        self.session = subprocess.Popen(["dbus-run-session", "--", "bash", "-c", CLIENT], env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = None
        for _ in range(100):
            time.sleep(0.3)
            found = subprocess.run(["pgrep", "-f", "-P", str(self.session.pid), "bin/ostrel"],
                                   capture_output=True, text=True).stdout.split()
            if not found:
                found = [p for p in subprocess.run(["pgrep", "-x", "ostrel"], capture_output=True,
                                                   text=True).stdout.split()
                         if self._home_of(p) == self.home]
            if found:
                self.pid = int(found[0])
                break
        if not self.pid:
            sys.exit(f"{name}'s client did not start; see {self.log.name}")

    @staticmethod
    def _home_of(pid):
        try:
            env = open(f"/proc/{pid}/environ", "rb").read().split(b"\0")
            return next((e[5:].decode() for e in env if e.startswith(b"HOME=")), None)
        except OSError:
            return None

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", *keys], env={**os.environ, "DISPLAY": f":{self.display}"},
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def rss_mib(self):
        for line in open(f"/proc/{self.pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
        return float("nan")

    def breakdown(self):
        """Resident memory by kind (anonymous heap, other anonymous, files), mappings and threads:
        which of them grows tells the JavaScript heap and caches from the C heap and from files."""
        heap = anon = files = 0
        maps = 0
        current = None
        try:
            for line in open(f"/proc/{self.pid}/smaps"):
                first = line.split(None, 1)[0]
                if "-" in first and not first.endswith(":"):
                    maps += 1
                    parts = line.split()
                    name = parts[5] if len(parts) > 5 else ""
                    current = "heap" if name == "[heap]" else ("file" if name.startswith("/") else "anon")
                elif first == "Rss:":
                    kib = int(line.split()[1])
                    if current == "heap":
                        heap += kib
                    elif current == "file":
                        files += kib
                    else:
                        anon += kib
            threads = len(os.listdir(f"/proc/{self.pid}/task"))
        except OSError:
            return [float("nan")] * 5
        return [round(heap / 1024, 1), round(anon / 1024, 1), round(files / 1024, 1), maps, threads]

    def stop(self):
        for process in (self.session, self.xvfb):
            process.terminate()
        subprocess.run(["pkill", "-P", str(self.session.pid)], stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=20)
    parser.add_argument("--warmup", type=float, default=3)
    parser.add_argument("--build", default="build")
    parser.add_argument("--csv", default="soak.csv")
    # A tool to run Alice's client under, e.g. "heaptrack -o /tmp/soak-alice" to see what stays.
    parser.add_argument("--wrap", default="")
    args = parser.parse_args()
    random.seed(7)
    backend, base = start_backend(ROOT, 4079, tempfile.mkdtemp(prefix="ostrel-soak-data-"))
    tokens = {who: call(base, "/api/auth/login", {"email": f"{who}@demo.ostrel.test",
                                                   "password": "ostrel-demo"})["access_token"]
              for who in ("alice", "bob")}
    server = next(s for s in call(base, "/api/servers", token=tokens["alice"])["servers"] if s["name"] == "Ostrel HQ")
    tree = call(base, f"/api/servers/{server['id']}/channels", token=tokens["alice"])
    channels = [c for cat in tree["categories"] for c in cat["channels"] if c["type"] == "text"]
    clients = [Client("alice", "alice@demo.ostrel.test", 131, base, args.build, args.wrap),
               Client("bob", "bob@demo.ostrel.test", 132, base, args.build)]
    time.sleep(6)
    for client in clients:
        client.keys("ctrl+1")
        time.sleep(1)
        client.keys("ctrl+alt+Down")
    own = {"alice": [], "bob": []}
    samples = []
    details = []
    start = time.monotonic()
    next_sample = next_switch = start
    count = 0
    try:
        while (now := time.monotonic()) - start < args.minutes * 60:
            who = random.choice(("alice", "bob"))
            token = tokens[who]
            channel = random.choice(channels)
            roll = random.random()
            try:
                if roll < 0.70 or not own[who]:
                    body = {"content": f"soak {count}: **{who}** says `hello` to #{channel['name']} :)"}
                    if roll < 0.02:
                        blob = os.urandom(2048)
                        grant = call(base, "/api/uploads/presign", {"filename": f"note-{count}.bin",
                                                                    "content_type": "application/octet-stream",
                                                                    "size_bytes": len(blob)}, token=token)
                        call(base, grant["upload_url"], data=blob, method="PUT",
                             headers={"Content-Type": "application/octet-stream"})
                        body["attachment_keys"] = [grant["key"]]
                    message = call(base, f"/api/channels/{channel['id']}/messages", body, token=token)
                    own[who] = (own[who] + [message.get("message", message)["id"]])[-20:]
                elif roll < 0.85:
                    call(base, f"/api/messages/{random.choice(own[who])}/reactions",
                         {"emoji": random.choice(["👍", "🎉", "😂"])}, token=token)
                else:
                    call(base, f"/api/messages/{random.choice(own[who])}", {"content": f"edited {count}"},
                         token=token, method="PATCH")
            except urllib.error.HTTPError as error:
                if error.code == 401:  # the access token ran out: sign in again, as a client would
                    tokens[who] = call(base, "/api/auth/login", {"email": f"{who}@demo.ostrel.test",
                                                                  "password": "ostrel-demo"})["access_token"]
                else:
                    print(f"driver: {error}", file=sys.stderr)
            except OSError as error:
                print(f"driver: {error}", file=sys.stderr)
            count += 1
            if now >= next_switch:
                for client in clients:
                    client.keys("ctrl+alt+Down")
                next_switch += 20
            if now >= next_sample:
                row = [round(now - start)] + [round(c.rss_mib(), 1) for c in clients]
                samples.append(row)
                details.append(row[:1] + clients[0].breakdown())
                print("t=%4ds alice %.1f MiB  bob %.1f MiB  (%d actions)" % (row[0], row[1], row[2], count), flush=True)
                next_sample += 10
            time.sleep(random.uniform(0.2, 0.5))
    finally:
        for client in clients:
            client.stop()
        backend.terminate()
    with open(args.csv, "w") as out:
        out.write("seconds,alice_rss_mib,bob_rss_mib\n")
        out.writelines(",".join(str(v) for v in row) + "\n" for row in samples)
    with open(os.path.splitext(args.csv)[0] + "-alice-kinds.csv", "w") as out:
        out.write("seconds,heap_mib,other_anonymous_mib,file_mib,mappings,threads\n")
        out.writelines(",".join(str(v) for v in row) + "\n" for row in details)
    warm = args.warmup * 60
    for index, client in enumerate(clients, start=1):
        early = [r[index] for r in samples if warm <= r[0] < warm + 120]
        late = [r[index] for r in samples if r[0] >= samples[-1][0] - 120]
        if early and late:
            print(f"{client.name}: {statistics.median(early):.1f} MiB after warm-up, {statistics.median(late):.1f} MiB "
                  f"at the end: growth {statistics.median(late) - statistics.median(early):+.1f} MiB")
    print(f"{count} actions in {args.minutes:g} minutes; curve in {args.csv}")


if __name__ == "__main__":
    main()
