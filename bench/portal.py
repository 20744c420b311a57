"""The portal path on headless GNOME (mutter) and KDE (KWin): click → key for our programs,
beside a bare portal client's own key round trip and beside the same client typing on a click
(bench/portal.sh does the measuring).

Used by bench.py (--portal)."""

import os
import statistics
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def log(*parts):
    print("[bench portal]", *parts, flush=True)


def summary(samples):
    got = [k - s for s, k in samples if k is not None]
    s = sorted(got)
    return {"sent": len(samples), "arrived": len(got), "ms": [round(x, 3) for x in got],
            "median": statistics.median(got) if got else None,
            "p95": s[max(0, -(-95 * len(s) // 100) - 1)] if s else None}


def median(xs):
    return statistics.median(xs) if xs else None


def run(build, tools, clicks, profile=10):
    """{desktop: {who: figures}}; profile more keys each with the bus watched."""
    out = {}
    for desktop in ("gnome", "kde"):
        fd, path = tempfile.mkstemp(prefix="tastra-bench-portal-")
        os.close(fd)
        try:
            r = subprocess.run(["bash", os.path.join(HERE, "portal.sh"), build, tools, desktop,
                                str(clicks), path], capture_output=True, text=True, timeout=900,
                               env=dict(os.environ, PROFILE=str(profile)))
            samples, split = {}, {}
            for line in open(path):
                words = line.split()
                if words[0] == "profile":
                    split.setdefault(words[1], []).append(
                        [None if w == "-" else float(w) for w in words[2:]])
                    continue
                who, sent, key = words
                samples.setdefault(who, []).append(
                    (float(sent), None if key == "-" else float(key)))
            res = {who: summary(v) for who, v in samples.items()}
            for who, rows in split.items():
                whole = [r for r in rows if None not in r]
                res.setdefault(who, {})["profile"] = {
                    "samples": len(whole),
                    "to_bus_median": median([c - s for s, c, _ in whole]),
                    "bus_to_key_median": median([k - c for _, c, k in whole]),
                    "whole_median": median([k - s for s, _, k in whole])}
            if r.returncode != 0:
                res["error"] = "bench/portal.sh %s ended %d: %s" % (
                    desktop, r.returncode, r.stdout.strip().splitlines()[-12:])
            bare = res.get("bare", {}).get("median")
            clicked = res.get("clickbare", {}).get("median")
            for n in ("clickbare", "tastra3", "tastra"):
                if bare and res.get(n, {}).get("median"):
                    res[n]["ratio"] = res[n]["median"] / bare
                if clicked and n != "clickbare" and res.get(n, {}).get("median"):
                    res[n]["ratio_click"] = res[n]["median"] / clicked
            out[desktop] = res
            log(desktop, {k: (v.get("median"), v.get("ratio"), v.get("ratio_click"), v.get("profile"))
                          for k, v in res.items() if isinstance(v, dict)}, res.get("error", ""))
        except (OSError, ValueError, subprocess.TimeoutExpired) as e:
            out[desktop] = {"error": str(e)}
            log(desktop, "failed:", e)
        finally:
            os.unlink(path)
    return out
