"""The bench's results as a Markdown table, an SVG/PNG chart and docs/benchmarks.md."""

import math
import os
import statistics
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OURS = ("tastra3", "tastra")


def mb(kb):
    return kb * 1024 / 1e6


def fmt(v, digits=1):
    if v is None:
        return "–"
    return "%.*f" % (digits, v)


PEERS = ("xvkbd", "matchbox-keyboard", "onboard")


def peer_pss(results):
    """The smallest peer's Pss in the same run (MB), the memory target; None without one."""
    values = [mb(r["memory"]["pss_kb"]) for n, r in results["keyboards"].items()
              if n in PEERS and "memory" in r]
    return min(values) if values else None


def peer_best(results, read):
    values = [read(r) for n, r in results["keyboards"].items() if n in PEERS]
    values = [v for v in values if v is not None]
    return min(values) if values else None


def floor_of(results, read):
    r = results["keyboards"].get("floor") if results else None
    return read(r) if r else None


# Each figure: label, how to read it from one keyboard's results, target text, target test.
def figures(results=None):
    pss_target = peer_pss(results) if results else None

    def startup(key):
        return lambda r: r.get("startup", {}).get(key)

    def get(*path):
        def read(r):
            for p in path:
                if not isinstance(r, dict) or p not in r:
                    return None
                r = r[p]
            return r
        return read

    mapped = startup("map_median")
    press_med, press_p95 = get("latency", "press_median"), get("latency", "press_p95")
    peer_map = peer_best(results, mapped) if results else None
    floor_map = floor_of(results, mapped)
    floor_med, floor_p95 = floor_of(results, press_med), floor_of(results, press_p95)

    def within(v, limit):
        return v is not None and limit is not None and v <= limit

    return [
        ("exec → window mapped, median (ms)", mapped,
         "< every peer, ≤ 2 × `floor`",
         lambda v: within(v, 2 * floor_map if floor_map else None) and
         (peer_map is None or v < peer_map), 1),
        ("exec → contents drawn, median (ms)", startup("drawn_median"), "≤ 20",
         lambda v: v is not None and v <= 20, 1),
        ("VmRSS 3 s after start (MB)", lambda r: mb(r["memory"]["rss_kb"]) if "memory" in r
         else None, "", None, 2),
        ("Pss 3 s after start (MB)", lambda r: mb(r["memory"]["pss_kb"]) if "memory" in r
         else None, "< the smallest peer's",
         None if pss_target is None else lambda v: v is not None and v < pss_target, 2),
        ("… of it anonymous, the program's own (MB)",
         lambda r: mb(r["memory"]["pss_anon_kb"]) if "memory" in r else None, "", None, 2),
        ("idle wake-ups, pads shown (voluntary switches per s)",
         get("idle_shown", "wakeups_per_s"), "0", lambda v: v is not None and v == 0, 2),
        ("idle CPU, pads shown (ms per s)", get("idle_shown", "cpu_ms_per_s"), "0.00",
         lambda v: v is not None and v < 0.005, 3),
        ("idle wake-ups, pads faded (voluntary switches per s)", get("idle", "wakeups_per_s"),
         "0", lambda v: v is not None and v == 0, 2),
        ("idle CPU, pads faded (ms per s)", get("idle", "cpu_ms_per_s"), "0.00",
         lambda v: v is not None and v < 0.005, 3),
        ("press → key, median (ms)", press_med, "≤ 1.1 × `floor`",
         lambda v: within(v, 1.1 * floor_med if floor_med else None), 2),
        ("press → key, p95 (ms)", press_p95, "≤ 1.1 × `floor`",
         lambda v: within(v, 1.1 * floor_p95 if floor_p95 else None), 2),
        ("the typed key's down → up at the application, median (ms)",
         get("latency", "keyup_median"), "≤ 0.1", lambda v: v is not None and v <= 0.1, 3),
        ("release → key, median (ms; keyboards that send on release)",
         lambda r: r["latency"]["release_median"] if r.get("latency", {}).get("on_release")
         else None, "", None, 2),
        ("release → key, p95 (ms)",
         lambda r: r["latency"]["release_p95"] if r.get("latency", {}).get("on_release")
         else None, "", None, 2),
    ]


def hold_text(r):
    h = r.get("hold")
    if not h:
        return "–"
    if h["presses"] == 0:
        return "no key"
    if h["presses"] <= 3:
        return "%d: %s ms" % (h["presses"], ", ".join("%.0f" % o for o in h["offsets"]))
    return "%d: %s, then every %s ms (worst ±%s)" % (
        h["presses"], ", ".join("%.0f" % o for o in h["offsets"][:3]),
        fmt(h["steady_median"], 1), fmt(h["steady_worst"], 1))


def hold_met(r):
    h = r.get("hold")
    if not h or h["presses"] < 4:
        return False
    g = h["gaps"]
    return (abs(g[0] - 200) <= 2 and abs(g[1] - 200) <= 2 and
            h["steady_worst"] is not None and h["steady_worst"] <= 2)


def typing_text(r):
    t = r.get("typing")
    if not t:
        return "–"
    focus = "kept" if t["focus_kept"] else "lost (%d)" % t["focus_outs"]
    got = "%d of %d" % (t["received_h"], t["injected_h"])
    extra = (", also " + " ".join(t["other_keys"])) if t["other_keys"] else ""
    return "focus %s, %s chars%s" % (focus, got, extra)


def table(results):
    names = list(results["keyboards"])
    rows = ["| figure | target (ours) | " + " | ".join("`%s`" % n for n in names) + " |",
            "|---|---|" + "---|" * len(names)]
    for label, read, target, test, digits in figures(results):
        cells = []
        for n in names:
            r = results["keyboards"][n]
            v = read(r) if "error" not in r or read(r) is not None else None
            cell = fmt(v, digits)
            if test is not None and n in OURS and v is not None:
                cell += " ✓" if test(v) else " ✗"
            cells.append(cell)
        rows.append("| %s | %s | %s |" % (label, target, " | ".join(cells)))
    cells = []
    for n in names:
        r = results["keyboards"][n]
        c = hold_text(r)
        if n in OURS and r.get("hold"):
            c += " ✓" if hold_met(r) else " ✗"
        cells.append(c)
    rows.append("| 1 s hold: presses and their times | 0, 200, 400, then every 20 ± 2 | %s |"
                % " | ".join(cells))
    rows.append("| terminal: focus, characters received | kept, all | %s |"
                % " | ".join(typing_text(results["keyboards"][n]) for n in names))
    errors = ["- `%s`: %s" % (n, r["error"]) for n, r in results["keyboards"].items()
              if "error" in r]
    out = "\n".join(rows) + "\n"
    if errors:
        out += "\nFailed:\n" + "\n".join(errors) + "\n"
    return out


def machine_text(results):
    m = results["machine"]
    v = m["versions"]
    lines = [
        "- %s logical CPUs, %s; %s GiB of memory" % (
            m["nproc"], m["cpu"] or "CPU model not reported", m.get("memory_gib", "?")),
        "- Linux %s; load average at the start %s" % (m["kernel"], " ".join(m["load"])),
        "- %s, screen %s at 96 dpi, openbox %s" % (m["xvfb"] or "Xvfb", "1280x800x24",
                                                  v.get("openbox", "?")),
        "- peers from Debian: xvkbd %s, matchbox-keyboard %s, onboard %s" % (
            v.get("xvkbd") or "–", v.get("matchbox-keyboard") or "–", v.get("onboard") or "–"),
        "- measured %s; the whole run took %.0f s" % (m["date"], results.get("seconds", 0)),
    ]
    later = ["%s %s" % (p, v[p]) for p in ("sway", "phoc", "wvkbd", "squeekboard", "mutter",
                                           "kwin-wayland", "xdg-desktop-portal",
                                           "xdg-desktop-portal-gnome", "xdg-desktop-portal-kde")
             if v.get(p)]
    if later:
        lines.insert(-1, "- Wayland and the portal from Debian: " + ", ".join(later))
    return "\n".join(lines) + "\n"


def details_text(results):
    """The raw start-up samples, so that the medians can be checked."""
    out = ["| keyboard | exec → mapped (ms), each run | exec → drawn (ms), each run |",
           "|---|---|---|"]
    for n, r in results["keyboards"].items():
        s = r.get("startup", {})
        out.append("| `%s` | %s | %s |" % (
            n, " ".join("%.1f" % x for x in s.get("map_ms", [])),
            " ".join("%.1f" % x for x in s.get("drawn_ms", []))))
    return "\n".join(out) + "\n"


def wayland_text(results):
    """Every keyboard on each compositor: start-up to the output, Min to the Key Pad on the
    output, memory, the key path; our X11 figures of the same run beside."""
    wl = results.get("wayland")
    if not wl:
        return "Not measured in this run (sway is not installed, or the build has no Wayland).\n"

    def med(xs):
        return statistics.median(xs) if xs else None

    def lat(key):
        return lambda r: (r.get("latency") or {}).get(key)

    def mem(key):
        return lambda r: (r.get("memory") or {}).get(key, 0) / 1000 if r.get("memory") else None

    figures = (("exec → first frame on the output, median (ms)", lambda r: med(r["frame_ms"]), 1),
               ("Min → Key Pad on the output, median (ms)",
                lambda r: med(r.get("min_ms") or []), 1),
               ("press → key, median (ms)", lat("press_median"), 2),
               ("press → key, p95 (ms)", lat("press_p95"), 2),
               ("Rss at 3 s (MB)", mem("rss_kb"), 2),
               ("anonymous Rss at 3 s (MB)", mem("anon_kb"), 2),
               ("Pss at 3 s (MB)", mem("pss_kb"), 2))
    out = ""
    for where, kbs in wl.items():
        names = list(kbs)
        rows = ["**%s**\n" % where, "| figure | " + " | ".join("`%s`" % n for n in names) + " |",
                "|---|" + "---|" * len(names)]
        for label, read, digits in figures:
            rows.append("| %s | %s |" % (label, " | ".join(
                fmt(read(kbs[n]), digits) if "error" not in kbs[n] else "–" for n in names)))
        rows.append("| keys the clicks typed | %s |" % " | ".join(
            " ".join(kbs[n].get("keys_seen", [])) or "–" for n in names))
        samples = ["`%s`: %s" % (n, " ".join("%.1f" % x for x in kbs[n].get("frame_ms", [])))
                   for n in names]
        out += "\n".join(rows) + "\n\nStart-up samples (ms): " + "; ".join(samples) + ".\n"
        errors = ["- `%s`: %s" % (n, r["error"]) for n, r in kbs.items() if "error" in r]
        if errors:
            out += "\nFailed:\n" + "\n".join(errors) + "\n"
        out += "\n"
    x11 = ["`%s` %s ms" % (n, fmt(r.get("latency", {}).get("press_median"), 2))
           for n, r in results["keyboards"].items() if n in ("tastra3", "tastra")]
    if x11:
        out += "Press → key on X11 in the same run: %s.\n" % ", ".join(x11)
    if results.get("wayland_load"):
        out += "\nLoad average after the Wayland part: %s.\n" % " ".join(results["wayland_load"])
    return out


PORTAL_WHO = ("bare", "clickbare", "tastra3", "tastra")


def portal_who(who):
    return {"bare": "bare portal client", "clickbare": "click-driven bare client"}.get(
        who, "`%s`" % who)


def portal_text(results):
    """Click → key through the portal beside the bare client's key round trip."""
    po = results.get("portal")
    if not po:
        return "Not measured in this run (no headless desktop, or the build has no tests' tools).\n"
    rows = ["| desktop | who | keys sent | keys arrived | median (ms) | p95 (ms) | "
            "× the bare client | × the click-driven one |", "|---|---|---|---|---|---|---|---|"]
    errors = []
    for desktop, res in po.items():
        for who in PORTAL_WHO:
            r = res.get(who)
            if not r:
                continue
            rows.append("| %s | %s | %d | %d | %s | %s | %s | %s |" % (
                desktop, portal_who(who), r["sent"], r["arrived"], fmt(r["median"], 2),
                fmt(r["p95"], 2), fmt(r.get("ratio"), 2) if who != "bare" else "1",
                "1" if who == "clickbare" else fmt(r.get("ratio_click"), 2) if who != "bare"
                else "–"))
        if "error" in res:
            errors.append("- %s: %s" % (desktop, res["error"]))
    out = "\n".join(rows) + "\n"
    prof = ["| desktop | who | keys | press sent → its call on the bus (ms) | call on the bus → "
            "key (ms) | whole (ms) |", "|---|---|---|---|---|---|"]
    for desktop, res in po.items():
        for who in PORTAL_WHO:
            p = (res.get(who) or {}).get("profile")
            if p:
                prof.append("| %s | %s | %d | %s | %s | %s |" % (
                    desktop, portal_who(who),
                    p["samples"], fmt(p["to_bus_median"], 2), fmt(p["bus_to_key_median"], 2),
                    fmt(p["whole_median"], 2)))
    if len(prof) > 2:
        out += ("\nWhere the time goes, medians of more keys with the session bus watched "
                "(`dbus-monitor`, which stamps each call as it gets it, and slows the bus a "
                "little):\n\n" + "\n".join(prof) + "\n")
    if errors:
        out += "\nFailed:\n" + "\n".join(errors) + "\n"
    if results.get("portal_load"):
        out += "\nLoad average after the portal part: %s.\n" % " ".join(results["portal_load"])
    return out


def write_docs(results, path):
    with open(os.path.join(HERE, "benchmarks.md.in")) as f:
        text = f.read()
    text = (text.replace("@TABLE@", table(results)).replace("@MACHINE@", machine_text(results))
            .replace("@DETAILS@", details_text(results))
            .replace("@WAYLAND@", wayland_text(results))
            .replace("@PORTAL@", portal_text(results)))
    findings = os.path.join(HERE, "findings.md")
    text = text.replace("@FINDINGS@", open(findings).read() if os.path.exists(findings) else "")
    with open(path, "w") as f:
        f.write(text)


# ------------------------------------------------------------------------------------ chart

def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


TITLE_SIZE = 15


def wrap(text, width, size):
    """Lines of text that fit width pixels in bold DejaVu Sans at size (a generous estimate)."""
    per_line = max(10, int(width / (0.66 * size)))
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > per_line:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word).strip()
    return lines + [line]


def panel(title, names, series, target, x0, y0, width, height, unit, log_scale,
          target_text=None):
    """Horizontal bars, one group per keyboard; series = [(label, colour-role, values)]."""
    # A long title takes two lines inside its own panel rather than running into the next.
    lines = wrap(title, width, TITLE_SIZE)
    parts = ['<text x="%d" y="%d" font-size="%d" font-weight="bold">%s</text>'
             % (x0, y0 + 16 + 18 * i, TITLE_SIZE, esc(line)) for i, line in enumerate(lines)]
    extra = 18 * (len(lines) - 1)
    label_w, top = 150, y0 + 42 + extra
    bar_area = width - label_w - 70
    values = [v for _, _, vs in series for v in vs if v is not None]
    has_target = target is not None
    vmax = max(values + ([target] if has_target else []) + [1e-9])
    vmin = min([v for v in values if v > 0] + ([target] if target else []) + [vmax])
    if log_scale:
        lo = 10 ** math.floor(math.log10(max(vmin, 1e-3)))
        hi = max(10 ** math.ceil(math.log10(vmax)), lo * 10)

        def scale(v):
            if v <= 0:
                return 0
            return bar_area * (math.log10(max(v, lo)) - math.log10(lo)) / (
                math.log10(hi) - math.log10(lo))
        ticks = []
        t = lo
        while t <= hi * 1.0001:
            ticks.append(t)
            t *= 10
    else:
        hi = vmax * 1.1

        def scale(v):
            return bar_area * v / hi
        step = 10 ** math.floor(math.log10(hi))
        if hi / step < 3:
            step /= 2
        ticks = [i * step for i in range(int(hi / step) + 1)]
    group_h = (height - 62 - extra) / max(1, len(names))
    bar_h = min(14, (group_h - 6) / max(1, len(series)))
    for t in ticks:
        x = x0 + label_w + scale(t)
        parts.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#ddd"/>'
                     % (x, top, x, y0 + height - 18))
        parts.append('<text x="%.1f" y="%d" font-size="10" text-anchor="middle" fill="#666">'
                     '%s</text>' % (x, y0 + height - 6, ("%g" % t)))
    for i, n in enumerate(names):
        gy = top + i * group_h
        ours = n in OURS
        parts.append('<text x="%d" y="%.1f" font-size="12" text-anchor="end"%s>%s</text>'
                     % (x0 + label_w - 6, gy + group_h / 2 + 4,
                        ' font-weight="bold"' if ours else "", esc(n)))
        for j, (label, role, vs) in enumerate(series):
            v = vs[i]
            y = gy + 3 + j * bar_h
            colour = {"ours": ("#1f6fd1", "#8fb8ea"), "peer": ("#777", "#bbb"),
                      "floor": ("#3a9a4a", "#9fd4a6")}[
                "ours" if ours else "floor" if n.startswith("floor") else "peer"][role]
            if v is None:
                parts.append('<text x="%d" y="%.1f" font-size="10" fill="#999">n/a</text>'
                             % (x0 + label_w + 4, y + bar_h - 3))
                continue
            w = max(1.0, scale(v))
            parts.append('<rect x="%d" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>'
                         % (x0 + label_w, y, w, bar_h - 2, colour))
            text = label[i] if isinstance(label, list) else label
            parts.append('<text x="%.1f" y="%.1f" font-size="10">%s%s</text>'
                         % (x0 + label_w + w + 4, y + bar_h - 4, ("%.3g" % v),
                            (" " + esc(text)) if text else ""))
    if has_target:
        x = x0 + label_w + scale(target)
        parts.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#d33" '
                     'stroke-dasharray="4,3" stroke-width="1.5"/>'
                     % (x, top - 4, x, y0 + height - 18))
        parts.append('<text x="%.1f" y="%d" font-size="10" fill="#d33">%s</text>'
                     % (x + 3, top - 5,
                        esc(target_text or "target %g %s" % (target, unit))))
    return parts


def on_release(r):
    return bool(r.get("latency", {}).get("on_release"))


def chart(results, svg_path, png_path):
    names = list(results["keyboards"])
    ks = [results["keyboards"][n] for n in names]

    def col(f):
        out = []
        for r in ks:
            try:
                out.append(f(r))
            except (KeyError, TypeError):
                out.append(None)
        return out

    floor_map = floor_of(results, lambda r: r.get("startup", {}).get("map_median"))
    floor_press = floor_of(results, lambda r: r.get("latency", {}).get("press_median"))
    W, PH = 1200, 250
    panels = [
        ("Start-up: exec to window mapped / drawn (ms, log scale)",
         [("mapped", 0, col(lambda r: r["startup"]["map_median"])),
          ("drawn", 1, col(lambda r: r["startup"]["drawn_median"]))],
         2 * floor_map if floor_map else None, "ms", True, "target: 2 × floor"),
        ("Pss 3 s after start (MB, log scale)",
         [("", 0, col(lambda r: mb(r["memory"]["pss_kb"])))], peer_pss(results), "MB", True,
         "target: below the smallest peer"),
        ("Idle wake-ups per second: pads shown / faded",
         [("shown", 0, col(lambda r: r["idle_shown"]["wakeups_per_s"])),
          ("faded", 1, col(lambda r: r["idle"]["wakeups_per_s"]))], 0, "/s", False),
        ("Idle CPU (ms per second): pads shown / faded",
         [("shown", 0, col(lambda r: r["idle_shown"]["cpu_ms_per_s"])),
          ("faded", 1, col(lambda r: r["idle"]["cpu_ms_per_s"]))], 0, "ms/s", False),
        ("Button to injected key, from the press or the release that sends it (ms, log)",
         [([("median" + (" from release" if on_release(r) else "")) for r in ks], 0,
           col(lambda r: r["latency"]["release_median" if on_release(r) else "press_median"])),
          ("p95", 1,
           col(lambda r: r["latency"]["release_p95" if on_release(r) else "press_p95"]))],
         1.1 * floor_press if floor_press else None, "ms", True, "target: 1.1 × floor"),
        ("1 s hold: injected key presses",
         [("", 0, col(lambda r: r["hold"]["presses"]))], None, "", False),
    ]
    rows = (len(panels) + 1) // 2
    H = 60 + rows * (PH + 20)
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
             'font-family="DejaVu Sans, sans-serif">' % (W, H),
             '<rect width="100%" height="100%" fill="white"/>',
             '<text x="20" y="32" font-size="20" font-weight="bold">On-screen keyboards on one '
             'virtual display: ours (blue), the peers (grey), the machine\'s floor (green)%s'
             '</text>'
             % (" — quick mode, figures not meaningful" if results.get("quick") else "")]
    for i, (title, series, target, unit, log_scale, *target_text) in enumerate(panels):
        x0 = 20 + (i % 2) * (W // 2)
        y0 = 50 + (i // 2) * (PH + 20)
        parts += panel(title, names, series, target, x0, y0, W // 2 - 40, PH, unit, log_scale,
                       *target_text)
    parts.append("</svg>")
    with open(svg_path, "w") as f:
        f.write("\n".join(parts))
    # ImageMagick hands SVG to rsvg-convert anyway, where it has no SVG coder of its own.
    if shutil.which("rsvg-convert"):
        subprocess.run(["rsvg-convert", svg_path, "-o", png_path], check=True)
    else:
        subprocess.run(["convert", "-density", "96", svg_path, png_path], check=True)


if __name__ == "__main__":
    # Writes docs/benchmarks.md and its chart again from a results.json, without measuring:
    #   python3 bench/report.py build/bench-results/results.json
    import json
    import sys

    source = sys.argv[1]
    with open(source) as f:
        res = json.load(f)
    docs = os.path.join(os.path.dirname(HERE), "docs")
    out = os.path.dirname(os.path.abspath(source))
    chart(res, os.path.join(out, "benchmarks.svg"), os.path.join(docs, "benchmarks.png"))
    write_docs(res, os.path.join(docs, "benchmarks.md"))
