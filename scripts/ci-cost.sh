#!/usr/bin/env bash
# What a fresh clone's `make test` costs, stage by stage: wall time and
# processor time (user + system of every process the stage ran), the build
# folders' size, the number of test programs and of tests that ran.
#
#   scripts/ci-cost.sh [--cores LIST] [--ref REF] [--keep DIR] [--incremental] [--target T]
#
#   --cores LIST   run every stage under `taskset -c LIST`, with as many jobs
#                  as LIST names cores (default: all cores, `nproc` jobs)
#   --ref REF      the commit to clone (default HEAD of this repository)
#   --keep DIR     clone into DIR and keep it (default: a temporary folder,
#                  removed at the end)
#   --incremental  after the full run, touch Runtime/Math/Vector3.cpp and
#                  Tests/Runtime/Math/VectorTests.cpp and time the rebuild,
#                  naming what was linked again
#   --target T     time `make T` after the build instead of the two test
#                  stages (the package check, configure and build stay)
set -euo pipefail
# The clone needs git, which the build and the tests do not.
command -v git >/dev/null 2>&1 || { echo "ci-cost: needs git (Debian package git)" >&2; exit 1; }
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="" ref="HEAD" keep="" incremental=0 target=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --ref) ref="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --incremental) incremental=1; shift ;;
    --target) target="$2"; shift 2 ;;
    *) echo "ci-cost: unknown option $1" >&2; exit 2 ;;
  esac
done

pin=()
if [ -n "$cores" ]; then
  pin=(taskset -c "$cores")
  jobs=$("${pin[@]}" nproc)
else
  jobs=$(nproc)
fi

if [ -n "$keep" ]; then
  clone="$keep"
  rm -rf "$clone"
else
  clone="$(mktemp -d /tmp/ci-cost.XXXXXX)"
  trap 'rm -rf "$clone"' EXIT
fi
git clone -q --no-hardlinks "$repo" "$clone"
git -C "$clone" checkout -q "$(git -C "$repo" rev-parse "$ref")"
logs="$clone/.ci-cost"
mkdir -p "$logs"

calc() { awk "BEGIN { print $1 }"; }
total_wall=0 total_cpu=0
report=()
# stage NAME COMMAND...: runs the command in the clone, logs it, adds its figures.
stage() {
  local name="$1"; shift
  local times
  times="$( { TIMEFORMAT='%R %U %S'; time (cd "$clone" && "${pin[@]}" "$@" >"$logs/$name.log" 2>&1) ; } 2>&1 )" || {
    echo "ci-cost: stage '$name' failed; its output is $logs/$name.log:" >&2
    tail -40 "$logs/$name.log" >&2
    printf '%s\n' "${report[@]}" >&2
    [ -n "$keep" ] || trap - EXIT
    echo "ci-cost: the clone is kept in $clone" >&2
    exit 1
  }
  read -r wall user sys <<<"$times"
  local cpu
  cpu=$(calc "$user + $sys")
  total_wall=$(calc "$total_wall + $wall")
  total_cpu=$(calc "$total_cpu + $cpu")
  report+=("$(printf '%-20s %9.1f s wall %9.1f s processor (%5.1f min)' "$name" "$wall" "$cpu" "$(calc "$cpu / 60")")")
}

stage "package check" make deps JOBS="$jobs"
stage "configure" make configure JOBS="$jobs"
stage "build" make build JOBS="$jobs"
if [ -n "$target" ]; then
  stage "make $target" make "$target" JOBS="$jobs"
else
  stage "tests" make test-suite JOBS="$jobs"
  stage "ThreadSanitizer" make test-tsan JOBS="$jobs"
fi

echo "ci-cost: $(git -C "$clone" log -1 --format='%h %s' | cut -c1-72)"
echo "ci-cost: $(date -u +%Y-%m-%d), $jobs cores${cores:+ (taskset -c $cores)} of $(nproc --all) on this machine"
printf '%s\n' "${report[@]}"
printf '%-20s %9.1f s wall %9.1f s processor (%5.1f min)\n' "total" "$total_wall" "$total_cpu" "$(calc "$total_cpu / 60")"
for dir in build build-tsan; do
  [ -d "$clone/$dir" ] && echo "folder $dir: $(du -sh "$clone/$dir" | cut -f1)"
done
echo "test programs: $(find "$clone/build/Tests" -maxdepth 1 -name 'test_*' -type f -executable | wc -l)"
if [ -z "$target" ]; then
  ran=$(sed -n 's/.* tests passed, .* out of \([0-9]*\)$/\1/p; s/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$logs/tests.log" | tail -1)
  tsan=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$logs/ThreadSanitizer.log" | awk '{ n += $1 } END { print n + 0 }')
  echo "tests run: ${ran:-?} by CTest, ${tsan:-0} under ThreadSanitizer"
fi

if [ "$incremental" = 1 ]; then
  touch "$clone/Runtime/Math/Vector3.cpp" "$clone/Tests/Runtime/Math/VectorTests.cpp"
  start=$(date +%s.%N)
  times="$( { TIMEFORMAT='%R %U %S'; time (cd "$clone" && "${pin[@]}" cmake --build build -j "$jobs" >"$logs/incremental.log" 2>&1) ; } 2>&1 )"
  read -r wall user sys <<<"$times"
  printf 'incremental (Vector3.cpp and VectorTests.cpp touched): %.1f s wall, %.1f s processor\n' "$wall" "$(calc "$user + $sys")"
  echo "  compiled: $(grep -c 'Building' "$logs/incremental.log" || true), linked: $(grep -c 'Linking' "$logs/incremental.log" || true)"
  grep 'Linking' "$logs/incremental.log" | sed 's/.*Linking [A-Z+]* [a-z ]*//' | sed 's/^/    /' | head -40
fi
