"""Our keyboards and the Wayland peers on a headless sway and on phoc: exec to the first frame
on the output, a click to the key the focused window receives, and memory at 3 s.

Used by bench.py (--wayland, and in every full run where sway is installed)."""

import os
import shutil
import statistics
import subprocess
import tempfile
import time

TWIPS = 15
FRAME, CAPTION = 3, 21  # the frame the pads draw around their client area, in pixels
FRAME_FACE = (0xD4, 0xD0, 0xC8)
CAPTION_BAR = (0x0A, 0x24, 0x6A)
# The strip's Min and each Key Pad's "H" in twips, as in bench.py.
MIN = (0, 0, 375, 615)
KEYPAD_H = {"tastra3": (5640, 840, 1155, 795), "tastra": (4800, 840, 1635, 795)}
USER = "tastra-bench"


def log(*parts):
    print("[bench wayland]", *parts, flush=True)


def centre(origin, rect):
    left, top, width, height = rect
    return (origin[0] + (left + width // 2) // TWIPS, origin[1] + (top + height // 2) // TWIPS)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts, at = [], 0
    while len(parts) < 4:  # magic, width, height, maximum
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[at:end])
        at = end
    return int(parts[1]), int(parts[2]), data[at + 1:]


def box(shot, colour, x0=0, y0=0, x1=None, y1=None):
    """The bounding box (x, y, w, h) of the colour within the region, or None."""
    width, height, px = shot
    x1, y1 = min(x1 or width, width), min(y1 or height, height)
    target = bytes(colour)
    found = None
    for y in range(y0, y1):
        row = px[3 * (y * width + x0):3 * (y * width + x1)]
        first = -1
        for i in range(0, len(row), 3):
            if row[i:i + 3] == target:
                first = i // 3
                break
        if first < 0:
            continue
        last = first
        for i in range(len(row) - 3, 3 * first - 1, -3):
            if row[i:i + 3] == target:
                last = i // 3
                break
        a, b = x0 + first, x0 + last
        if found is None:
            found = [a, y, b, y]
        else:
            found = [min(found[0], a), found[1], max(found[2], b), y]
    if found is None:
        return None
    return found[0], found[1], found[2] - found[0] + 1, found[3] - found[1] + 1


class Sway:
    """A headless sway as an unprivileged user (sway refuses root), started in work."""

    def __init__(self, work):
        self.work = work
        self.procs = []
        self.prefix = []
        if os.getuid() == 0:
            if subprocess.run(["id", USER], capture_output=True).returncode != 0:
                subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir",
                                "/nonexistent", "--shell", "/usr/sbin/nologin", USER],
                               capture_output=True)
            self.prefix = ["setpriv", "--reuid=" + USER, "--regid=" + USER, "--clear-groups"]
            shutil.chown(work, USER)
        os.chmod(work, 0o755)
        self.run_dir = os.path.join(work, "run")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work,
                    "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": self.run_dir}

    def cmd(self, *argv, env=None):
        e = dict(self.env, **(env or {}))
        return self.prefix + ["env", "-i"] + ["%s=%s" % kv for kv in e.items()] + list(argv)

    def spawn(self, argv, out, env=None, **kw):
        with open(out, "ab") as f:
            p = subprocess.Popen(self.cmd(*argv, env=env), stdin=subprocess.DEVNULL, stdout=f,
                                 stderr=subprocess.STDOUT, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def run(self, *argv):
        return subprocess.run(self.cmd(*argv), capture_output=True, text=True).stdout

    def start(self):
        subprocess.run(self.cmd("mkdir", "-m", "700", self.run_dir), check=True)
        config = os.path.join(self.work, "sway.config")
        with open(config, "w") as f:
            f.write("xwayland disable\noutput HEADLESS-1 resolution 1280x800 position 0 0 "
                    "scale 1\ndefault_border none\nfocus_follows_mouse no\nmouse_warping none\n")
        self.spawn(["sway", "-c", config], os.path.join(self.work, "sway.log"),
                   env={"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                        "WLR_LIBINPUT_NO_DEVICES": "1"})
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            names = os.listdir(self.run_dir) if os.path.isdir(self.run_dir) else []
            sock = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            if sock and ipc:
                self.env["WAYLAND_DISPLAY"] = sock[0]
                self.env["SWAYSOCK"] = os.path.join(self.run_dir, ipc[0])
                return
            time.sleep(0.05)
        raise RuntimeError("sway did not start (see %s/sway.log)" % self.work)

    def shot(self):
        path = os.path.join(self.work, "shot.ppm")
        subprocess.run(self.cmd("grim", "-t", "ppm", path), check=True, capture_output=True)
        return read_ppm(path)

    def stop(self):
        for p in reversed(self.procs):
            try:
                os.killpg(p.pid, 15)
            except ProcessLookupError:
                pass
        for p in reversed(self.procs):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, 9)
                p.wait()


def stop(p):
    try:
        os.killpg(p.pid, 15)
    except ProcessLookupError:
        return
    try:
        p.wait(timeout=3)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, 9)
        p.wait()


def find_strip(shot):
    face = box(shot, FRAME_FACE, 0, 0, 1280, 120)
    if face is None:
        return None
    bottom = face[1] + face[3] + 1
    return (face[0] + FRAME, bottom - FRAME - 615 // TWIPS)


def find_pad(shot):
    bar = box(shot, CAPTION_BAR)
    if bar is None:
        return None
    return (bar[0], bar[1] - FRAME + CAPTION)


def press(s, wlbench, at, count):
    args = [wlbench, "press", str(at[0]), str(at[1]), "--count", str(count), "--hold", "60",
            "--period", "600", "--lead", "500", "--settle", "400"]
    text = subprocess.run(s.cmd(*args), capture_output=True, text=True, check=True).stdout
    clicks = []
    for line in text.splitlines():
        k, _, v = line.partition(" ")
        parts = v.split()
        if k == "click":
            keys = [(float(a), sym) for a, _, sym in (kv.partition(":") for kv in parts[4:])]
            clicks.append({"release": float(parts[2]), "keys": keys, "ups": []})
        elif k == "ups" and int(parts[0]) < len(clicks):
            clicks[int(parts[0])]["ups"] = [(float(a), sym) for a, _, sym in
                                            (kv.partition(":") for kv in parts[1:])]
    return {"clicks": clicks}


# --------------------------------------------------------------------- beside the peers

# The peers, each with where its "h" is: a fraction of the output's width and pixels above
# its bottom edge, read off a screenshot here; every run checks that the click typed h.
PEERS = {
    "wvkbd": {"cmd": ["wvkbd-mobintl"], "package": "wvkbd", "h": (793 / 1280, 100)},
    # Shown only when asked on the session bus, as a shell would for a text field.
    "squeekboard": {"cmd": ["squeekboard"], "package": "squeekboard", "h": (768 / 1280, 250),
                    "bus": True, "only": ("phoc",)},
}


class Phoc:
    """A phoc in a window of a headless sway, whose seat and output it takes as its own."""

    def __init__(self, sway):
        self.sway = sway
        self.env = dict(sway.env)
        self.prefix = sway.prefix
        self.bus = None

    def start(self):
        # phoc's seat is the one it finds in sway (with_pointer gave it a pointer). Clicks go
        # through sway too, at the same place: phoc's window fills sway's output.
        ini = os.path.join(self.sway.work, "phoc.ini")
        with open(ini, "w") as f:
            f.write("[core]\nxwayland=false\n")
        before = set(os.listdir(self.sway.run_dir))
        self.sway.spawn(["phoc", "-C", ini], os.path.join(self.sway.work, "phoc.log"),
                        env={"WLR_BACKENDS": "wayland", "WLR_RENDERER": "pixman",
                             "GSETTINGS_BACKEND": "memory"})
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            new = [n for n in set(os.listdir(self.sway.run_dir)) - before
                   if n.startswith("wayland-") and not n.endswith(".lock")]
            if new:
                self.env["WLBENCH_POINTER_DISPLAY"] = self.sway.env["WAYLAND_DISPLAY"]
                self.env["WAYLAND_DISPLAY"] = new[0]
                self.env.pop("SWAYSOCK", None)
                return
            time.sleep(0.05)
        raise RuntimeError("phoc did not start (see %s/phoc.log)" % self.sway.work)

    def session_bus(self):
        """A session bus for the peers that want one (started once, on demand)."""
        if self.bus is None:
            path = os.path.join(self.sway.run_dir, "bus")
            self.bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   "--address=unix:path=" + path],
                                  os.path.join(self.sway.work, "bus.log"))
            deadline = time.monotonic() + 10
            while not os.path.exists(path) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + path
        return self.env["DBUS_SESSION_BUS_ADDRESS"]

    def cmd(self, *argv, env=None):
        e = dict(self.env, **(env or {}))
        return self.sway.prefix + ["env", "-i"] + ["%s=%s" % kv for kv in e.items()] + list(argv)

    def spawn(self, argv, out, env=None, **kw):
        with open(out, "ab") as f:
            p = subprocess.Popen(self.cmd(*argv, env=env), stdin=subprocess.DEVNULL, stdout=f,
                                 stderr=subprocess.STDOUT, start_new_session=True, **kw)
        self.sway.procs.append(p)
        return p

    def shot(self):
        path = os.path.join(self.sway.work, "shot.ppm")
        subprocess.run(self.cmd("grim", "-t", "ppm", path), check=True, capture_output=True)
        return read_ppm(path)


def with_pointer(sway, wlbench):
    """A pointer on sway's seat for as long as it runs, as a user's mouse: a keyboard that
    looks for one at its start finds it (wvkbd does), and phoc nested in sway has a seat."""
    out = os.path.join(sway.work, "pointer.log")
    pointer = sway.spawn([wlbench, "pointer"], out)
    deadline = time.monotonic() + 5
    while "ready" not in open(out).read():
        if time.monotonic() > deadline or pointer.poll() is not None:
            raise RuntimeError("no pointer on sway")
        time.sleep(0.05)


def memory_at(pid):
    """Rss and anonymous memory of the process and its children, kB."""
    import bench
    out = {"rss_kb": 0, "anon_kb": 0}
    for p in bench.tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    k, _, v = line.partition(":")
                    if k == "Rss":
                        out["rss_kb"] += int(v.split()[0])
                    elif k == "Anonymous":
                        out["anon_kb"] += int(v.split()[0])
        except OSError:
            pass
    return out


def first_frame_on_output(c, wlbench, argv, log_path, cwd=None, then=None):
    """From the exec to the first frame on the output that differs from the one before, ms;
    the process is left running. then() runs right after the exec."""
    w = subprocess.Popen(c.cmd(wlbench, "watch", "any", "0", "0", "1280", "800", "--timeout",
                               "10000"), stdout=subprocess.PIPE, text=True)
    try:
        if w.stdout.readline().strip() != "ready":
            raise RuntimeError("the watch did not start")
        t0 = time.monotonic() * 1000
        p = c.spawn(argv, log_path, cwd=cwd)
        if then is not None:
            then()
        line = w.stdout.readline().split()
        w.wait(timeout=15)
    except BaseException:
        w.kill()
        w.wait()
        raise
    return p, (float(line[1]) - t0 if line and line[0] == "seen" else None)


def peer_argv(c, name):
    peer = PEERS[name]
    if peer.get("bus"):
        c.session_bus()
    return peer["cmd"]


def show_peer(c, name):
    """What a shell does to show the peer, where it waits to be asked."""
    if name == "squeekboard":
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            r = subprocess.run(c.cmd("busctl", "--user", "call", "sm.puri.OSK0", "/sm/puri/OSK0",
                                     "sm.puri.OSK0", "SetVisible", "b", "true"),
                               capture_output=True, text=True)
            if r.returncode == 0:
                return
            time.sleep(0.2)
        raise RuntimeError("squeekboard did not answer on the bus: " + r.stderr.strip())


def run_compositor(c, comp, work, bindir, wlbench, names, peers, runs, clicks, latency_of):
    """Every keyboard on one compositor: start-ups in turn, then memory and clicks each."""
    dirs = {}
    for n in names:
        d = os.path.join(work, comp + "-" + n)
        os.makedirs(d)
        shutil.copy2(os.path.join(bindir, n), d)
        with open(os.path.join(d, "settings.ini"), "w", newline="") as f:
            f.write("normaltrans=255\r\nsymmode=False\r\n")
        if c.prefix:
            shutil.chown(os.path.join(d, "settings.ini"), USER)
            shutil.chown(d, USER)
        dirs[n] = d
    argv = {n: ([os.path.join(dirs[n], n)], dirs[n]) for n in names}
    for n in peers:
        argv[n] = (peer_argv(c, n), None)
    every = list(names) + list(peers)
    times = {n: [] for n in every}
    out = {}
    for r in range(runs + 1):  # a warm-up round first
        for n in every:
            try:
                p, ms = first_frame_on_output(c, wlbench, argv[n][0],
                                              os.path.join(work, "%s-%s.log" % (comp, n)),
                                              cwd=argv[n][1],
                                              then=lambda: show_peer(c, n))
                time.sleep(0.3)
                stop(p)
                if r and ms is not None:
                    times[n].append(ms)
            except (RuntimeError, subprocess.SubprocessError) as e:
                log(comp, n, "start-up failed:", e)
    for n in every:
        res = {"startup": {"frame_ms": [round(t, 3) for t in times[n]],
                           "frame_median": statistics.median(times[n]) if times[n] else None}}
        p = c.spawn(argv[n][0], os.path.join(work, "%s-%s.out" % (comp, n)), cwd=argv[n][1])
        t0 = time.monotonic()
        try:
            if n in peers:
                show_peer(c, n)
                time.sleep(max(0.0, t0 + 3 - time.monotonic()))
                res["memory"] = memory_at(p.pid)
                shot = c.shot()
                fx, up = PEERS[n]["h"]
                at = (round(shot[0] * fx), shot[1] - up)
            else:
                strip = None
                deadline = time.monotonic() + 10
                while strip is None and time.monotonic() < deadline:
                    time.sleep(0.2)
                    strip = find_strip(c.shot())
                if strip is None:
                    raise RuntimeError("no strip on the screen")
                time.sleep(max(0.0, t0 + 3 - time.monotonic()))
                res["memory"] = memory_at(p.pid)
                press(c, wlbench, centre(strip, MIN), 1)
                pad = None
                deadline = time.monotonic() + 5
                while pad is None and time.monotonic() < deadline:
                    time.sleep(0.2)
                    pad = find_pad(c.shot())
                if pad is None:
                    raise RuntimeError("Min showed no Key Pad")
                at = centre(pad, KEYPAD_H[n])
            typed = press(c, wlbench, at, clicks)
            res["latency"] = latency_of(typed)
            res["keys_seen"] = sorted({sym for k in typed["clicks"] for _, sym in k["keys"]})
        except (RuntimeError, subprocess.CalledProcessError) as e:
            res["error"] = str(e)
            log(comp, n, "failed:", e)
        finally:
            stop(p)
        out[n] = res
        log(comp, n, "first frame", res["startup"]["frame_median"], "ms; press to key",
            res.get("latency", {}).get("press_median"), "ms; memory", res.get("memory"))
    return out


def run_peers(bindir, wlbench, names, runs, clicks, latency_of):
    """Our keyboards and the peers on a headless sway and on phoc inside it."""
    out = {}
    for comp in ("sway", "phoc"):
        if comp == "phoc" and shutil.which("phoc") is None:
            log("phoc is not installed")
            continue
        work = tempfile.mkdtemp(prefix="tastra-bench-wl-")
        s = Sway(work)
        try:
            s.start()
            with_pointer(s, wlbench)
            c = s
            if comp == "phoc":
                c = Phoc(s)
                c.start()
            peers = [n for n, p in PEERS.items() if shutil.which(p["cmd"][0]) and
                     comp in p.get("only", (comp,))]
            log(comp, "ready:", ", ".join(list(names) + peers))
            out[comp] = run_compositor(c, comp, work, bindir, wlbench, names, peers, runs,
                                       clicks, latency_of)
        except RuntimeError as e:
            log(comp, "failed:", e)
            out[comp] = {"error": str(e)}
        finally:
            s.stop()
            shutil.rmtree(work, ignore_errors=True)
    return out
