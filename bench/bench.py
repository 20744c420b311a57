#!/usr/bin/env python3
"""Measures our keyboards and the peers on one private X display, the same way each.

Run through bench/run, which installs and builds what this needs. Standard library only.
"""

import argparse
import datetime
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

SCREEN = (1280, 800)
TWIPS_PER_PIXEL = 15  # at 96 dpi
# A framed pad's client area starts this far from its outer corner, in twips.
CLIENT_OFFSET = (45, 315)
AWAY = (1275, 795)  # a corner no keyboard covers: where the pointer rests while idle


def twips_centre(left, top, width, height):
    """The outer-window pixel offset of a control's centre, from its layout row in twips."""
    return (round((CLIENT_OFFSET[0] + left + width / 2) / TWIPS_PER_PIXEL),
            round((CLIENT_OFFSET[1] + top + height / 2) / TWIPS_PER_PIXEL))


# Our keys, from the layout tables: the strip's "Min" (pads/frmTastra/frmTastra_layout.cpp),
# half its designed height while the strip is collapsed (pads/switching.cpp), and "H" on
# each Key Pad (pads/keypad/full/FrmkeyPad_layout.cpp, pads/keypad/compact/FrmkeyPad_layout.cpp).
MIN_BUTTON = twips_centre(0, 0, 375, 615 / 2)
KEYPAD_H = {"tastra3": twips_centre(5640, 840, 1155, 795),
            "tastra": twips_centre(4800, 840, 1635, 795)}

# The peers' "h" key as a fraction of their window, read off a screenshot of each here;
# every run checks that the click really types h.
KEYBOARDS = [
    {"name": "tastra3", "ours": True, "window": "Tastra", "pad": "Key Pad"},
    {"name": "tastra", "ours": True, "window": "Tastra", "pad": "Key Pad"},
    {"name": "xvkbd", "cmd": ["xvkbd", "-xtest"], "window": "xvkbd", "h": (0.375, 0.578),
     "package": "xvkbd"},
    {"name": "matchbox-keyboard", "cmd": ["matchbox-keyboard"], "window": "Keyboard",
     "h": (0.528, 0.506), "package": "matchbox-keyboard"},
    {"name": "onboard", "cmd": ["onboard"], "window": "Onboard", "h": (0.447, 0.498),
     "package": "onboard"},
    # Not keyboards: what this machine allows at best (xbench echo), with the window manager
    # in the way of the clicks as for every keyboard above, and without it.
    {"name": "floor", "floor": [], "window": "floor", "h": (0.5, 0.5)},
    {"name": "floor-no-wm", "floor": ["--unmanaged"], "window": "floor", "h": (0.5, 0.5)},
]


def log(*parts):
    print("[bench]", *parts, flush=True)


def median(xs):
    return statistics.median(xs) if xs else None


def percentile(xs, p):
    """Nearest-rank percentile."""
    if not xs:
        return None
    s = sorted(xs)
    k = max(0, min(len(s) - 1, int(-(-p * len(s) // 100)) - 1))
    return s[k]


class Session:
    """Xvfb, openbox, a session bus and a focused xterm whose shell records what it gets."""

    def __init__(self, work):
        self.work = work
        self.procs = []
        self.env = dict(os.environ)
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        self.env["HOME"] = home
        self.env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
        self.env["XDG_CACHE_HOME"] = os.path.join(home, ".cache")
        self.env["XDG_RUNTIME_DIR"] = os.path.join(work, "run")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.typed = os.path.join(work, "typed.txt")

    def spawn(self, cmd, logname, **kw):
        out = open(os.path.join(self.work, logname), "ab")
        p = subprocess.Popen(cmd, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.STDOUT, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def x(self, *cmd, check=True):
        return subprocess.run(list(cmd), env=self.env, check=check, capture_output=True,
                              text=True).stdout

    def start(self):
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0",
                    "%dx%dx24" % SCREEN, "-dpi", "96", "-nolisten", "tcp", "-noreset"],
                   "xvfb.log", pass_fds=(w,))
        os.close(w)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip():
            raise SystemExit("bench: Xvfb did not start (see %s/xvfb.log)" % self.work)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        # A private session bus (onboard wants one); what it starts stays in its group.
        r, w = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % w],
                   "dbus.log", pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = f.readline().strip()
        self.spawn(["openbox", "--sm-disable"], "openbox.log")
        self.wait_for(lambda: "window id" in self.x("xprop", "-root",
                                                      "_NET_SUPPORTING_WM_CHECK", check=False))
        open(self.typed, "w").close()
        # Raw mode: every character reaches cat at once, echo off so nothing is drawn.
        self.xterm = self.spawn(
            ["xterm", "-geometry", "60x10+330+260", "-e", "sh", "-c",
             "stty raw -echo; exec cat >> '%s'" % self.typed], "xterm.log")
        self.xterm_window = None

        def found():
            out = self.x("xdotool", "search", "--pid", str(self.xterm.pid), check=False)
            ids = out.split()
            self.xterm_window = ids[-1] if ids else None
            return self.xterm_window is not None

        self.wait_for(found)
        self.focus_terminal()
        log("display", self.env["DISPLAY"], "ready")

    def focus_terminal(self):
        self.x("xdotool", "windowactivate", "--sync", self.xterm_window, check=False)
        self.x("xdotool", "windowfocus", "--sync", self.xterm_window, check=False)

    def wait_for(self, test, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if test():
                return
            time.sleep(0.05)
        raise SystemExit("bench: the X session did not come up (see %s)" % self.work)

    def typed_count(self, ch="h"):
        with open(self.typed, "rb") as f:
            return f.read().count(ch.encode())

    def clear_typed(self):
        open(self.typed, "w").close()

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(self.procs):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()


class Bench:
    def __init__(self, session, xbench, bindir, quick):
        self.s = session
        self.xbench = xbench
        self.bindir = bindir
        self.quick = quick

    def command(self, kb):
        if kb.get("ours"):
            return [os.path.join(self.bindir, kb["name"])]
        if "floor" in kb:
            return [self.xbench, "echo"] + kb["floor"]
        return kb["cmd"]

    @staticmethod
    def facts(out):
        """xbench's "key value..." lines as a dict of lists of lines."""
        d = {}
        for line in out.splitlines():
            k, _, v = line.partition(" ")
            d.setdefault(k, []).append(v)
        return d

    def start(self, kb, keep):
        args = [self.xbench, "start", "--log", os.path.join(self.s.work, kb["name"] + ".log")]
        if keep:
            args.append("--keep")
        out = self.s.x(*args, "--", *self.command(kb), check=False)
        f = self.facts(out)
        if "pid" not in f:
            raise RuntimeError("xbench start printed nothing for %s" % kb["name"])
        windows = []
        for w in f.get("window", []):
            wid, x, y, width, height, name = w.split(" ", 5)
            windows.append({"id": wid, "x": int(x), "y": int(y), "w": int(width),
                            "h": int(height), "name": name.replace("_", " ")})
        return {"pid": int(f["pid"][0]), "map_ms": float(f["map_ms"][0]),
                "drawn_ms": float(f["drawn_ms"][0]), "windows": windows}

    def press(self, x, y, **opts):
        args = [self.xbench, "press", str(x), str(y)]
        for k, v in opts.items():
            args += ["--" + k, str(v)]
        f = self.facts(self.s.x(*args))
        clicks = []
        for line in f.get("click", []):
            parts = line.split()
            release = float(parts[2])
            keys = []
            for kv in parts[4:]:
                at, _, sym = kv.partition(":")
                keys.append((float(at), sym))
            clicks.append({"release": release, "keys": keys, "ups": []})
        for line in f.get("ups", []):
            parts = line.split()
            c = int(parts[0])
            if c < len(clicks):
                clicks[c]["ups"] = [(float(at), sym) for at, _, sym in
                                    (kv.partition(":") for kv in parts[1:])]
        focus = f["focus"][0].split()
        return {"clicks": clicks, "focus_before": focus[0], "focus_after": focus[1],
                "focus_outs": int(focus[2])}

    # --------------------------------------------------------------------------- startup
    def startup(self, kbs, runs):
        """Warm-up, then runs rounds, the keyboards taking turns so that noise hits all."""
        times = {kb["name"]: {"map": [], "drawn": []} for kb in kbs}
        for r in range(runs + 1):
            for kb in kbs:
                res = self.start(kb, keep=False)
                if r == 0:
                    continue  # the warm-up: caches filled, nothing recorded
                if res["map_ms"] >= 0:
                    times[kb["name"]]["map"].append(res["map_ms"])
                if res["drawn_ms"] >= 0:
                    times[kb["name"]]["drawn"].append(res["drawn_ms"])
        return times

    # --------------------------------------------------------------------------- one keyboard
    def session_of(self, kb, cfg):
        name = kb["name"]
        self.s.clear_typed()
        res = self.start(kb, keep=True)
        pid = res["pid"]
        t0 = time.monotonic()
        out = {"name": name}
        try:
            if res["map_ms"] < 0:
                raise RuntimeError("no window was mapped")
            time.sleep(max(0.0, cfg["memory_after"] - (time.monotonic() - t0)))
            out["memory"] = memory_of(pid)
            key = self.find_key(kb, res)
            self.s.focus_terminal()
            time.sleep(0.3)
            clicks = self.press(*key, count=cfg["clicks"], hold=60, period=600, lead=500,
                                settle=400)
            self.s.x("xdotool", "mousemove", str(AWAY[0]), str(AWAY[1]))
            away = time.monotonic()
            # Twice: before our pads fade (5 s after the last touch, which came 0.4 s before
            # the pointer left) and once they have faded. The peers simply idle on.
            time.sleep(0.5)
            out["idle_shown"] = idle_of(pid, cfg["idle_shown"])
            time.sleep(max(0.0, away + 5.5 - time.monotonic()))
            out["idle"] = idle_of(pid, cfg["idle"])
            hold = self.press(*key, count=1, hold=1000, lead=500, settle=700)
            time.sleep(0.3)
            out["latency"] = latency_of(clicks)
            out["hold"] = hold_of(hold)
            injected = sum(1 for c in clicks["clicks"] + hold["clicks"]
                           for _, sym in c["keys"] if sym == "h")
            wrong = sorted({sym for c in clicks["clicks"] + hold["clicks"]
                            for _, sym in c["keys"] if sym != "h"})
            out["typing"] = {
                "injected_h": injected,
                "received_h": self.s.typed_count("h"),
                "other_keys": wrong,
                "focus_kept": (clicks["focus_before"] == clicks["focus_after"] ==
                               hold["focus_before"] == hold["focus_after"] and
                               clicks["focus_outs"] + hold["focus_outs"] == 0),
                "focus_outs": clicks["focus_outs"] + hold["focus_outs"],
            }
        except Exception as e:  # one keyboard's failure leaves the others' figures
            out["error"] = str(e)
            log(name, "failed:", e)
        finally:
            stop_group(pid)
        return out

    def find_key(self, kb, res):
        if not kb.get("ours"):
            w = next((w for w in res["windows"] if kb["window"] in w["name"]), None)
            if w is None:
                raise RuntimeError("window %r not found in %r" % (kb["window"], res["windows"]))
            fx, fy = kb["h"]
            return (w["x"] + round(w["w"] * fx), w["y"] + round(w["h"] * fy))
        strip = next(w for w in res["windows"] if w["name"] == kb["window"])
        self.press(strip["x"] + MIN_BUTTON[0], strip["y"] + MIN_BUTTON[1], count=1, settle=300)
        pad = self.window_named(kb["pad"])
        if pad is None:
            raise RuntimeError("the Key Pad did not appear after a click on Min")
        dx, dy = KEYPAD_H[kb["name"]]
        return (pad["x"] + dx, pad["y"] + dy)

    def window_named(self, name):
        out = self.s.x(self.xbench, "windows", check=False)
        for line in out.splitlines():
            wid, x, y, w, h, mapped, title = line.split(" ", 6)
            if title.replace("_", " ") == name and mapped == "1":
                return {"id": wid, "x": int(x), "y": int(y), "w": int(w), "h": int(h)}
        return None


# ------------------------------------------------------------------------------- /proc readers

def tree(pid):
    """pid and its descendants."""
    kids = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % d) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            kids.setdefault(ppid, []).append(int(d))
        except (OSError, ValueError, IndexError):
            pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += kids.get(p, [])
    return out


def memory_once(pid):
    total = {"Rss": 0, "Pss": 0, "Pss_Anon": 0, "Pss_File": 0}
    procs = tree(pid)
    for p in procs:
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    k, _, v = line.partition(":")
                    if k in total:
                        total[k] += int(v.split()[0])
        except OSError:
            pass
    return total, len(procs)


def memory_of(pid, samples=5):
    """The median of a few readings 0.1 s apart: the file-backed share moves with whatever
    else maps the same files."""
    reads = []
    for i in range(samples):
        if i:
            time.sleep(0.1)
        reads.append(memory_once(pid))
    out = {"processes": reads[0][1]}
    for key, name in (("Rss", "rss_kb"), ("Pss", "pss_kb"), ("Pss_Anon", "pss_anon_kb"),
                      ("Pss_File", "pss_file_kb")):
        values = [r[0][key] for r in reads]
        out[name] = median(values)
        out[name + "_range"] = [min(values), max(values)]
    return out


def cost_of(pid):
    """CPU nanoseconds and context switches of every thread of the process tree."""
    cpu = vol = invol = 0
    for p in tree(pid):
        try:
            tasks = os.listdir("/proc/%d/task" % p)
        except OSError:
            continue
        for t in tasks:
            base = "/proc/%d/task/%s/" % (p, t)
            try:
                with open(base + "schedstat") as f:
                    cpu += int(f.read().split()[0])
                with open(base + "status") as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches"):
                            vol += int(line.split()[1])
                        elif line.startswith("nonvoluntary_ctxt_switches"):
                            invol += int(line.split()[1])
            except OSError:
                pass
    return cpu, vol, invol


def idle_of(pid, seconds):
    c0, v0, n0 = cost_of(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    c1, v1, n1 = cost_of(pid)
    dt = time.monotonic() - t0
    return {"seconds": dt, "cpu_ms_per_s": (c1 - c0) / 1e6 / dt,
            "wakeups_per_s": (v1 - v0) / dt, "involuntary_per_s": (n1 - n0) / dt}


def latency_of(res):
    press, release, sends_on_release = [], [], 0
    for c in res["clicks"]:
        if not c["keys"]:
            continue
        first = c["keys"][0][0]
        press.append(first)
        if c["release"] >= 0 and first >= c["release"]:
            sends_on_release += 1
            release.append(first - c["release"])
    # How long the typed key is down at the application: from its press to its release.
    held = []
    for c in res["clicks"]:
        if not c["keys"]:
            continue
        at, sym = c["keys"][0]
        up = next((u for u, s in c.get("ups", []) if s == sym and u >= at), None)
        if up is not None:
            held.append(up - at)
    n = len(res["clicks"])
    return {"clicks": n, "typed": len(press), "press_all": [round(p, 3) for p in press],
            "press_median": median(press), "press_p95": percentile(press, 95),
            "on_release": sends_on_release > len(press) / 2,
            "release_median": median(release), "release_p95": percentile(release, 95),
            "keyup_median": median(held), "keyup_p95": percentile(held, 95)}


def hold_of(res):
    """The presses of the hold's key, timed from the first of them."""
    keys = [at for c in res["clicks"] for at, sym in c["keys"] if sym == "h"]
    gaps = [b - a for a, b in zip(keys, keys[1:])]
    steady = gaps[2:]
    return {"presses": len(keys), "first_after_press": keys[0] if keys else None,
            "offsets": [round(k - keys[0], 1) for k in keys[:4]],
            "gaps": [round(g, 2) for g in gaps],
            "steady_median": median(steady),
            "steady_worst": max((abs(g - 20) for g in steady), default=None)}


def stop_group(pid):
    try:
        os.killpg(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(300):
        try:
            done, _ = os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            done = 0  # not our child: xbench started it; poll /proc instead
            if not os.path.exists("/proc/%d" % pid) or zombie(pid):
                return
        if done == pid:
            return
        time.sleep(0.01)
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


# ------------------------------------------------------------------------------- the machine

def machine():
    def run(*cmd):
        try:
            r = subprocess.run(cmd, capture_output=True, text=True, timeout=10)
            return (r.stdout + r.stderr).strip()
        except (OSError, subprocess.TimeoutExpired):
            return ""

    cpu = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    versions = {}
    for pkg in ("xvkbd", "matchbox-keyboard", "onboard", "openbox", "xvfb", "sway", "phoc",
                "wvkbd", "squeekboard", "mutter", "kwin-wayland", "xdg-desktop-portal",
                "xdg-desktop-portal-gnome", "xdg-desktop-portal-kde"):
        versions[pkg] = run("dpkg-query", "-W", "-f=${Version}", pkg)
    mem_kb = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                mem_kb = int(line.split()[1])
    return {"nproc": os.cpu_count(), "cpu": cpu, "kernel": platform.release(),
            "memory_gib": round(mem_kb / 1024 / 1024, 1),
            "xvfb": "Xvfb from xorg-server %s" % versions.get("xvfb", "?"), "versions": versions,
            "load": open("/proc/loadavg").read().split()[:3],
            "date": datetime.date.today().isoformat()}


# ------------------------------------------------------------------------------- main

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true",
                    help="a short run that proves the bench works; figures mean little")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "bench-results"))
    ap.add_argument("--only", default="", help="comma-separated keyboard names")
    ap.add_argument("--docs", action="store_true",
                    help="also write docs/benchmarks.md and docs/benchmarks.png")
    ap.add_argument("--xbench", required=True)
    ap.add_argument("--bindir", required=True)
    ap.add_argument("--wlbench", default="",
                    help="the Wayland tool: our programs on a headless sway after the X11 run")
    ap.add_argument("--wayland-only", action="store_true", help="the Wayland part alone")
    ap.add_argument("--portal", default="",
                    help="the folder of wlbench and portalbare: the portal part on GNOME and KDE")
    ap.add_argument("--portal-only", action="store_true", help="the portal part alone")
    a = ap.parse_args()

    cfg = ({"runs": 1, "memory_after": 1.0, "clicks": 5, "idle_shown": 1.0, "idle": 2.0}
           if a.quick else
           {"runs": 5, "memory_after": 3.0, "clicks": 30, "idle_shown": 3.5, "idle": 20.0})
    wanted = [n for n in a.only.split(",") if n]
    if not wanted and a.quick:
        wanted = ["tastra3", "tastra", "xvkbd", "floor"]
    kbs = [kb for kb in KEYBOARDS if not wanted or kb["name"] in wanted]
    for kb in list(kbs):
        if "cmd" in kb and shutil.which(kb["cmd"][0]) is None:
            log("skipping", kb["name"], "(not installed)")
            kbs.remove(kb)

    os.makedirs(a.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tastra-bench-")
    # Our programs write settings.ini beside themselves: give them a private copy.
    bindir = os.path.join(work, "bin")
    os.makedirs(bindir)
    for kb in kbs:
        if kb.get("ours"):
            shutil.copy2(os.path.join(a.bindir, kb["name"]), bindir)

    # A stopped run still ends what it started (the finally clauses below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    # The keyboards outlive xbench, which starts them: make them ours to reap.
    try:
        import ctypes
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    except (OSError, AttributeError):
        pass

    started = time.monotonic()
    s = Session(work)
    results = {"quick": a.quick, "config": cfg, "machine": machine(), "keyboards": {}}
    if a.wayland_only or a.portal_only:
        kbs = []
    try:
        if kbs:
            s.start()
        b = Bench(s, a.xbench, bindir, a.quick)
        log("start-up:", cfg["runs"], "runs after a warm-up, keyboards in turn")
        times = b.startup(kbs, cfg["runs"])
        for kb in kbs:
            log(kb["name"], ": memory, clicks, idle, hold")
            r = b.session_of(kb, cfg)
            t = times[kb["name"]]
            r["startup"] = {"map_ms": t["map"], "drawn_ms": t["drawn"],
                            "map_median": median(t["map"]), "drawn_median": median(t["drawn"])}
            results["keyboards"][kb["name"]] = r
    finally:
        s.stop()
    if a.wlbench and not a.portal_only:
        import wayland
        ours = [n for n in ("tastra3", "tastra") if not wanted or n in wanted]
        log("Wayland:", cfg["runs"] * 2, "start-ups and", cfg["clicks"],
            "clicks each on sway and on phoc")
        results["wayland"] = wayland.run(a.bindir, a.wlbench, ours, cfg["runs"] * 2,
                                         cfg["clicks"], latency_of)
        results["wayland_load"] = open("/proc/loadavg").read().split()[:3]
    if a.portal and not a.wayland_only:
        import portal
        log("portal:", cfg["clicks"], "keys each, the bare client before and after")
        results["portal"] = portal.run(a.bindir, a.portal, cfg["clicks"])
        results["portal_load"] = open("/proc/loadavg").read().split()[:3]
    results["seconds"] = time.monotonic() - started

    path = os.path.join(a.out, "results.json")
    with open(path, "w") as f:
        json.dump(results, f, indent=1)
    sys.path.insert(0, HERE)
    import report
    table = report.table(results)
    with open(os.path.join(a.out, "results.md"), "w") as f:
        f.write(table)
    print(table)
    report.chart(results, os.path.join(a.out, "benchmarks.svg"),
                 os.path.join(a.out, "benchmarks.png"))
    if a.docs:
        report.write_docs(results, os.path.join(ROOT, "docs", "benchmarks.md"))
        shutil.copy2(os.path.join(a.out, "benchmarks.png"),
                     os.path.join(ROOT, "docs", "benchmarks.png"))
    shutil.rmtree(work, ignore_errors=True)
    log("results in", path, "after %.0f s" % results["seconds"])
    failed = [n for n, r in results["keyboards"].items() if "error" in r]
    return 1 if any(n in ("tastra3", "tastra") for n in failed) else 0


if __name__ == "__main__":
    sys.exit(main())
