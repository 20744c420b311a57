#!/usr/bin/env bash
# The fuzz targets for a short fixed budget each (the long run is fuzz/run-long).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
if ! command -v clang++ >/dev/null; then
  echo "FAIL: clang++ is missing (tests/stages/packages.sh lists it)"
  exit 1
fi
exec "$root/fuzz/run-long" "${TASTRA_FUZZ_SECONDS:-20}"
