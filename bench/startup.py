#!/usr/bin/python3
"""Cold start to the first frame of the ostrel window, and its resident memory at that moment,
beside a bare Qt Quick window measured in the same run (the floor).

Both programs print their resident memory at their first frame and end there, so the wall time of
the whole process is the time to the first frame. They run in turn (A B A B ...) so that drift of a
shared machine hits both alike; medians and the median of pairwise ratios are reported.

    DISPLAY=:99 bench/startup.py [--build build] [--runs 15] [--floor-software]

Both run on a session bus, as on a desktop (the script starts one when there is none).

With --signed-in it measures a returning user instead: the demo backend runs, a first start signs in
(the session goes to a fresh keyring), then every timed start restores that session and ends at
the first frame showing the messages of #general on Ostrel HQ. Run it inside dbus-run-session.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request


def start_backend(root, port, data_dir):
    backend = subprocess.Popen(["/usr/bin/python3", os.path.join(root, "backend", "server.py"), "--host", "127.0.0.1",
                                "--port", str(port), "--data-dir", data_dir, "--demo"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base = f"http://127.0.0.1:{port}"
    for _ in range(100):
        try:
            urllib.request.urlopen(base + "/api/status", timeout=1)
            return backend, base
        except OSError:
            time.sleep(0.1)
        except Exception:
            return backend, base
    sys.exit("the backend did not start")


def general_channel(base):
    def call(path, body=None, token=None):
        request = urllib.request.Request(base + path, data=json.dumps(body).encode() if body else None,
                                         headers={"Content-Type": "application/json",
                                                  **({"Authorization": f"Bearer {token}"} if token else {})})
        return json.load(urllib.request.urlopen(request))
    token = call("/api/auth/login", {"email": "alice@demo.ostrel.test", "password": "ostrel-demo"})["access_token"]
    server = next(s for s in call("/api/servers", token=token)["servers"] if s["name"] == "Ostrel HQ")
    tree = call(f"/api/servers/{server['id']}/channels", token=token)
    return next(c["id"] for cat in tree["categories"] for c in cat["channels"] if c["name"] == "general")


def run(cmd, env):
    start = time.perf_counter()
    out = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=60)
    wall = time.perf_counter() - start
    match = re.search(r"first_frame rss_kib=(\d+)", out.stdout)
    if out.returncode != 0 or not match:
        sys.exit(f"{cmd[0]} failed: exit {out.returncode}\n{out.stdout}\n{out.stderr}")
    return wall, int(match.group(1)) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--signed-in", action="store_true")
    parser.add_argument("--floor-software", action="store_true",
                        help="draw the bare window with Qt Quick's software renderer too, as the client does without a GPU")
    args = parser.parse_args()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        # A desktop session always has its message bus. Without one, every start of the client would
        # launch a bus of its own (libdbus's X11 autolaunch, twice), which no user's start pays.
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        sys.exit("needs a display (e.g. Xvfb :99 & DISPLAY=:99)")
    env = dict(os.environ)
    # A fresh configuration folder: the first start of a new user.
    env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="ostrel-bench-")
    ostrel = [os.path.join(args.build, "bench", "bench_startup_ostrel")]
    backend = None
    if args.signed_in:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        home = tempfile.mkdtemp(prefix="ostrel-bench-home-")
        env["HOME"] = home
        backend, base = start_backend(root, 4077, tempfile.mkdtemp(prefix="ostrel-bench-data-"))
        folder = os.path.join(env["XDG_CONFIG_HOME"], "Ostrel", "Ostrel")
        os.makedirs(folder)
        with open(os.path.join(folder, "deployment.json"), "w") as out:
            json.dump({"backend_url": base}, out)
        # A keyring of its own, unlocked, where the first start leaves the session.
        keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="bench",
                                 env=env, capture_output=True, text=True)
        for line in keyring.stdout.splitlines():
            name, _, value = line.partition("=")
            if value:
                env[name] = value
        signed_in = os.path.join(args.build, "bench", "bench_startup_signed_in")
        out = subprocess.run([signed_in], env={**env, "OSTREL_BENCH_LOGIN": "alice@demo.ostrel.test"},
                             capture_output=True, text=True, timeout=60)
        if "signed in" not in out.stdout:
            sys.exit(f"first sign-in failed:\n{out.stdout}\n{out.stderr}")
        env["OSTREL_BENCH_CHANNEL"] = general_channel(base)
        ostrel = [signed_in]
    floor = [os.path.join(args.build, "bench", "bench_startup_floor")]
    floor_env = {**env, "QT_QUICK_BACKEND": "software"} if args.floor_software else env
    run(ostrel, env), run(floor, floor_env)  # warm the page cache for both
    rows = []
    for _ in range(args.runs):
        rows.append((run(ostrel, env), run(floor, floor_env)))
    a_wall = [a[0] for a, _ in rows]
    b_wall = [b[0] for _, b in rows]
    a_rss = [a[1] for a, _ in rows]
    b_rss = [b[1] for _, b in rows]
    ratios = [a[0] / b[0] for a, b in rows]
    print(f"runs: {args.runs}")
    print(f"ostrel first frame: {statistics.median(a_wall) * 1000:.0f} ms, RSS {statistics.median(a_rss):.1f} MiB")
    print(f"floor  first frame: {statistics.median(b_wall) * 1000:.0f} ms, RSS {statistics.median(b_rss):.1f} MiB")
    print(f"ratio time {statistics.median(ratios):.2f}, ratio RSS {statistics.median(a_rss) / statistics.median(b_rss):.2f}")
    print(f"RSS above the floor: {statistics.median(a_rss) - statistics.median(b_rss):.1f} MiB")
    if backend:
        backend.terminate()


if __name__ == "__main__":
    main()
