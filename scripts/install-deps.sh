#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt (and, for each
# extra name given, scripts/debian-packages-<name>.txt) that are not present.
# Runs apt-get update once, and only when something is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

lists=("$here/debian-packages.txt")
for extra in "$@"; do
  lists+=("$here/debian-packages-$extra.txt")
done

missing=()
for list in "${lists[@]}"; do
  [ -f "$list" ] || { echo "install-deps: no package list $list" >&2; exit 1; }
  while read -r pkg _; do
    case "$pkg" in ''|'#'*) continue ;; esac
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
  done < "$list"
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-deps: need root to install ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
