#!/bin/sh
# Writes into a package wixl made what wixl cannot (finish_msi.sql beside this script).
#   finish_msi.sh MSIBUILD PACKAGE.msi X.Y.Z
# msiinfo, which reads the upgrade code, is msibuild's sibling (Debian's msitools).
set -eu
sql=$(dirname "$0")/finish_msi.sql
code=$("$(dirname "$1")/msiinfo" export "$2" Property | tr -d '\r' |
  awk -F '\t' '$1 == "UpgradeCode" { print $2 }')
[ -n "$code" ] || { echo "finish_msi.sh: $2 has no UpgradeCode" >&2; exit 1; }
grep -v -e '^--' -e '^$' "$sql" | sed -e "s/@VERSION@/$3/g" -e "s/@UPGRADECODE@/$code/g" |
  while IFS= read -r query; do
    "$1" "$2" -q "$query"
  done
