"""The keyboards on a headless sway and on phoc in a window of it: exec to the first frame on
the output, Min to the Key Pad on the output (ours), memory at 3 s, and a click to the key the
focused window receives; wvkbd beside ours.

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


def debug_stamp_now():
    """Now as libwayland's debug lines stamp it: realtime microseconds modulo 2^32, in ms."""
    return (time.time_ns() // 1000) % (1 << 32) / 1000.0


def first_frame_ms(log_path, t0, timeout=10):
    """From the program's WAYLAND_DEBUG lines: the first commit of a surface that had a buffer
    attached, in ms after t0."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        attached = set()
        try:
            lines = open(log_path, errors="replace").read().splitlines()
        except OSError:
            lines = []
        for line in lines:
            if "-> wl_surface@" not in line or not line.startswith("["):
                continue
            stamp = float(line[1:line.index("]")])
            surface = line.split("-> wl_surface@", 1)[1].split(".", 1)[0]
            if ".attach(" in line:
                attached.add(surface)
            elif ".commit()" in line and surface in attached:
                d = stamp - t0
                return d + (1 << 32) / 1000.0 if d < 0 else d
        time.sleep(0.05)
    return None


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


class Phoc:
    """phoc in a window of the headless sway, which lends it its seat and cursor (phoc makes
    no seat of its own without input devices): clicks go through sway's virtual pointer."""

    def __init__(self, sway):
        self.sway = sway
        self.run_dir = os.path.join(sway.work, "phoc-run")
        self.env = {}
        self.pointer_on = None

    def start(self):
        s = self.sway
        subprocess.run(s.cmd("mkdir", "-m", "700", self.run_dir), check=True)
        config = os.path.join(s.work, "phoc.ini")
        with open(config, "w") as f:
            f.write("[core]\nxwayland=false\n")
        self.pointer_on = os.path.join(s.run_dir, s.env["WAYLAND_DISPLAY"])
        s.spawn(["phoc", "-C", config], os.path.join(s.work, "phoc.log"),
                env={"WLR_BACKENDS": "wayland", "WLR_RENDERER": "pixman",
                     "GSETTINGS_BACKEND": "memory", "WAYLAND_DISPLAY": self.pointer_on,
                     "XDG_RUNTIME_DIR": self.run_dir})
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            names = os.listdir(self.run_dir) if os.path.isdir(self.run_dir) else []
            sock = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            if sock:
                self.env = {"XDG_RUNTIME_DIR": self.run_dir, "WAYLAND_DISPLAY": sock[0]}
                return
            time.sleep(0.05)
        raise RuntimeError("phoc did not start (see %s/phoc.log)" % s.work)


class Place:
    """Where the clients run: the compositor's environment, its screenshots, its clicks."""

    def __init__(self, sway, env=None, pointer_on=None):
        self.sway, self.env, self.pointer_on = sway, env or {}, pointer_on

    def spawn(self, argv, out, env=None, **kw):
        return self.sway.spawn(argv, out, env=dict(self.env, **(env or {})), **kw)

    def cmd(self, *argv):
        return self.sway.cmd(*argv, env=self.env)

    def shot(self):
        path = os.path.join(self.sway.work, "shot.ppm")
        subprocess.run(self.cmd("grim", "-t", "ppm", path), check=True, capture_output=True)
        return read_ppm(path)

    def press(self, wlbench, at, count, watch=None):
        args = [wlbench, "press", str(at[0]), str(at[1]), "--count", str(count), "--hold", "60",
                "--period", "600", "--lead", "500", "--settle", "400"]
        if watch:
            args += ["--watch"] + [str(v) for v in watch]
        if self.pointer_on:
            args += ["--pointer-on", self.pointer_on]
        return subprocess.run(self.cmd(*args), capture_output=True, text=True, check=True).stdout


# The peers as Debian installs them. wvkbd's "h" is read off a screenshot of it at 240 pixels
# high on the 1280x800 output.
PEERS = {"wvkbd": {"cmd": ["wvkbd-mobintl", "-L", "240"], "region": (0, 500, 1280, 300),
                   "key": (793, 700), "on": ("sway", "phoc")},
         # Made for phoc; it draws once asked on the session bus, as a shell asks for a text
         # field. Its "h" read off a screenshot of it there.
         "squeekboard": {"cmd": ["squeekboard"], "region": (0, 400, 1280, 400),
                         "key": (768, 550), "on": ("phoc",), "bus": True}}
STRIP_REGION = (0, 0, 1280, 120)


def memory(pid):
    """Rss and anonymous Rss (kB) of the process and its children, and their Pss."""
    out = {"rss_kb": 0, "anon_kb": 0, "pss_kb": 0}
    for q in tree(pid):
        try:
            for line in open("/proc/%d/status" % q):
                k, _, v = line.partition(":")
                if k == "VmRSS":
                    out["rss_kb"] += int(v.split()[0])
                elif k == "RssAnon":
                    out["anon_kb"] += int(v.split()[0])
            for line in open("/proc/%d/smaps_rollup" % q):
                k, _, v = line.partition(":")
                if k == "Pss":
                    out["pss_kb"] += int(v.split()[0])
        except OSError:
            pass
    return out


def tree(pid):
    kids, out, todo = {}, [], [pid]
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    kids.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(d))
            except (OSError, ValueError, IndexError):
                pass
    while todo:
        p = todo.pop()
        out.append(p)
        todo += kids.get(p, [])
    return out


def first_frame(place, wlbench, argv, out, region, cwd=None, then=None):
    """Starts argv; the ms from the exec to the first output frame that changed the region,
    and the process. then() runs right after the exec."""
    w = subprocess.Popen(place.cmd(wlbench, "watch", "any", *[str(v) for v in region],
                                   "--timeout", "5000"), stdout=subprocess.PIPE, text=True)
    if w.stdout.readline().strip() != "ready":
        w.kill()
        raise RuntimeError("the output cannot be watched")
    t0 = time.monotonic() * 1e3
    p = place.spawn(argv, out, cwd=cwd)
    if then is not None:
        then()
    seen = w.communicate()[0].split()
    ms = float(seen[1]) - t0 if seen and seen[0] == "seen" else None
    return ms, p


def parse_press(text):
    clicks, seen = [], None
    for line in text.splitlines():
        k, _, v = line.partition(" ")
        parts = v.split()
        if k == "click":
            keys = [(float(a), sym) for a, _, sym in (kv.partition(":") for kv in parts[4:])]
            clicks.append({"release": float(parts[2]), "keys": keys, "ups": []})
        elif k == "ups" and int(parts[0]) < len(clicks):
            clicks[int(parts[0])]["ups"] = [(float(a), sym) for a, _, sym in
                                            (kv.partition(":") for kv in parts[1:])]
        elif k == "seen":
            seen = float(parts[0])
    return {"clicks": clicks, "seen": seen}


# The clicks are shared among the last starts: on a busy machine all of a start's keys come
# either about 0.3 or about 0.9 ms after the press (seen with both programs, in builds with
# the same key path), so the keys of one start alone flip a comparison.
TYPING_STARTS = 3


def typing_start(r, runs):
    return r > runs - TYPING_STARTS


def typed_all(parts):
    return {"clicks": [c for t in parts for c in t["clicks"]], "seen": None}


def ours(place, wlbench, d, n, runs, clicks, latency_of):
    res = {"frame_ms": [], "min_ms": []}
    argv = [os.path.join(d, n)]
    parts = []
    for r in range(runs + 1):  # a warm-up start first
        ms, p = first_frame(place, wlbench, argv, os.path.join(d, "out"), STRIP_REGION, cwd=d)
        try:
            if r == 0 or ms is None:
                continue
            res["frame_ms"].append(ms)
            if r == runs:
                time.sleep(max(0.0, 3.0 - ms / 1e3))
                res["memory"] = memory(p.pid)
            strip = find_strip_in(place)
            # Min, and the frame that shows the Key Pad's caption bar.
            seen = parse_press(place.press(wlbench, centre(strip, MIN), 1,
                                           watch=("0a246a", 0, 0, 1280, 800)))["seen"]
            if seen is not None:
                res["min_ms"].append(seen)
            if typing_start(r, runs):
                pad = None
                deadline = time.monotonic() + 5
                while pad is None and time.monotonic() < deadline:
                    pad = find_pad(place.shot())
                if pad is None:
                    raise RuntimeError("Min showed no Key Pad")
                parts.append(parse_press(place.press(wlbench, centre(pad, KEYPAD_H[n]),
                                                     -(-clicks // TYPING_STARTS))))
        finally:
            stop(p)
    typed = typed_all(parts)
    res["latency"] = latency_of(typed)
    res["keys_seen"] = keys_seen(typed)
    return res


def keys_seen(typed):
    """Every key the clicks typed: h alone, where the click was on h."""
    return sorted({sym for c in typed["clicks"] for _, sym in c["keys"]})


def find_strip_in(place):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        strip = find_strip(place.shot())
        if strip is not None:
            return strip
        time.sleep(0.1)
    raise RuntimeError("no strip on the screen")


def session_bus(place, work):
    """A session bus in the place's environment, started once."""
    if "DBUS_SESSION_BUS_ADDRESS" not in place.env:
        path = os.path.join(work, "bus")
        place.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--address=unix:path=" + path], os.path.join(work, "bus.log"))
        deadline = time.monotonic() + 10
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.05)
        place.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + path


def show_on_bus(place):
    """squeekboard's SetVisible, as soon as it answers."""
    deadline = time.monotonic() + 10
    while True:
        r = subprocess.run(place.cmd("busctl", "--user", "call", "sm.puri.OSK0", "/sm/puri/OSK0",
                                     "sm.puri.OSK0", "SetVisible", "b", "true"),
                           capture_output=True, text=True)
        if r.returncode == 0:
            return
        if time.monotonic() > deadline:
            raise RuntimeError("not shown on the bus: " + r.stderr.strip())
        time.sleep(0.01)


def peer(place, wlbench, work, name, spec, runs, clicks, latency_of):
    res = {"frame_ms": []}
    parts = []
    show = None
    if spec.get("bus"):
        session_bus(place, work)
        show = lambda: show_on_bus(place)  # noqa: E731
    for r in range(runs + 1):
        ms, p = first_frame(place, wlbench, spec["cmd"], os.path.join(work, name + ".out"),
                            spec["region"], then=show)
        try:
            if r and ms is not None:
                res["frame_ms"].append(ms)
            if r == runs:
                time.sleep(max(0.0, 3.0 - (ms or 0) / 1e3))
                res["memory"] = memory(p.pid)
            if typing_start(r, runs):
                parts.append(parse_press(place.press(wlbench, spec["key"],
                                                     -(-clicks // TYPING_STARTS))))
        finally:
            stop(p)
    typed = typed_all(parts)
    res["latency"] = latency_of(typed)
    res["keys_seen"] = keys_seen(typed)
    return res


def run(bindir, wlbench, names, runs, clicks, latency_of, peers=True):
    """Each keyboard's start-up, memory and key path on a headless sway and on phoc in a
    window of it: {compositor: {keyboard: results}}."""
    work = tempfile.mkdtemp(prefix="tastra-bench-wl-")
    s = Sway(work)
    out = {}
    try:
        s.start()
        log("sway ready")
        # The seat's cursor, which phoc takes for its own.
        s.spawn([wlbench, "pointer"], os.path.join(work, "pointer.log"))
        dirs = {}
        for n in names:
            d = os.path.join(work, n)
            os.makedirs(d)
            shutil.copy2(os.path.join(bindir, n), d)
            # Opaque, so that the screenshots show the frame's own colours where the pads are
            # looked for; Min shows the Key Pad, as X11's default does there; no fading.
            with open(os.path.join(d, "settings.ini"), "w", newline="") as f:
                f.write("normaltrans=255\r\nsymmode=False\r\nautohidetime=-1\r\n")
            if s.prefix:
                shutil.chown(os.path.join(d, "settings.ini"), USER)
                shutil.chown(d, USER)
            dirs[n] = d
        places = {"sway": Place(s)}
        if shutil.which("phoc"):
            ph = Phoc(s)
            ph.start()
            places["phoc"] = Place(s, ph.env, ph.pointer_on)
        for where, place in places.items():
            out[where] = {}
            for n in names:
                try:
                    out[where][n] = ours(place, wlbench, dirs[n], n, runs, clicks, latency_of)
                except (RuntimeError, subprocess.CalledProcessError) as e:
                    out[where][n] = {"error": str(e), "frame_ms": []}
                log(where, n, out[where][n].get("frame_ms"), out[where][n].get("error", ""))
            for name, spec in PEERS.items():
                if not peers or where not in spec["on"] or not shutil.which(spec["cmd"][0]):
                    continue
                try:
                    out[where][name] = peer(place, wlbench, work, name, spec, runs, clicks,
                                            latency_of)
                except (RuntimeError, subprocess.CalledProcessError) as e:
                    out[where][name] = {"error": str(e), "frame_ms": []}
                log(where, name, out[where][name].get("frame_ms"))
    finally:
        s.stop()
        shutil.rmtree(work, ignore_errors=True)
    return out
