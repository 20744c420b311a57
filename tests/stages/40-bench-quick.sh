#!/usr/bin/env bash
# The benchmark command still works: one quick run against one peer. Its figures mean
# nothing at this length and nothing here looks at them.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build=()
[ -x "$root/build/release/tastra3" ] && build=(--build "$root/build/release")
timeout 300 "$root/bench/run" --quick "${build[@]}" --out "$out"
python3 - "$out/results.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
missing = [n for n in ("tastra3", "tastra") if n not in r["keyboards"]]
failed = {n: k["error"] for n, k in r["keyboards"].items() if "error" in k}
for n in [n for n in failed if n not in ("tastra3", "tastra")]:
    print("note: peer %s could not be measured: %s" % (n, failed.pop(n)))
if missing or failed:
    sys.exit("FAIL: bench quick run: missing %s, failed %s" % (missing, failed))
print("bench quick run: %d keyboards measured in %.0f s" % (len(r["keyboards"]), r["seconds"]))
PY
