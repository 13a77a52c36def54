#!/bin/sh
# Whole lost level-1 runs (Content/Playthrough/level1-lost.txt) held to one
# processor each, under probe.c: in turn with one rasterizer worker thread
# (LP_NUM_THREADS=1, "workers") and with the player's default ("inline",
# no worker). One line per run in OUT/results.txt: the kind, the processor,
# the run, the exit code (137: killed after a hang of 200 s), the uses of
# destroyed objects seen and the probe's summary. A run's folder stays
# when it did not end with 0.
# Usage: scripts/rasterizer-race/runs.sh BUILD OUT "CPU..." RUNS_PER_CPU
set -e
build=$1; out=$2; cpus=$3; count=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"
cc -O2 -shared -fPIC -o "$out/probe.so" "$root/scripts/rasterizer-race/probe.c" -ldl -lpthread
run_on() {
    cpu=$1
    for i in $(seq 1 "$count"); do
        for kind in workers inline; do
            d="$out/run-$cpu-$i-$kind"
            rm -rf "$d"; mkdir -p "$d"
            if [ $kind = workers ]; then threads="LP_NUM_THREADS=1"; else threads="-u LP_NUM_THREADS"; fi
            set +e
            env $threads LD_PRELOAD="$out/probe.so" timeout -s KILL 200 \
                taskset -c "$cpu" "$build/Classes/Main/zorva-player" --bundle "$build/GameBundle" --home "$d/home" \
                --events "$root/Content/Playthrough/level1-lost.txt" > "$d/log.txt" 2>&1
            rc=$?
            set -e
            echo "$kind $cpu $i rc $rc destroyed-uses $(grep -c 'on destroyed' "$d/log.txt") $(grep 'probe:.*reports' "$d/log.txt")" >> "$out/results.txt"
            [ $rc = 0 ] && rm -rf "$d"
        done
    done
}
for cpu in $cpus; do run_on "$cpu" & done
wait
awk '{print $1, "exit", $5, "uses of destroyed objects", $7}' "$out/results.txt" | sort | uniq -c
