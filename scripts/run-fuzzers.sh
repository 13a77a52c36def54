#!/bin/sh
# Runs every fuzz target of a fuzz build for FUZZ_SECONDS each, on its
# growing corpus in out/fuzz-corpus/<Name>, seeded from Fuzz/corpus/<Name>
# and from the seeds the fuzz build writes into its Fuzz/corpus/<Name>,
# with the longest input Fuzz/max-len.txt gives it and the dictionary
# Fuzz/<Name>.dict when there is one. A crashing input lands in
# out/fuzz-artifacts/. A target that fails does not stop the others: every
# failure is listed at the end, with the inputs it left, and the run then
# exits with 1.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
. "$root/scripts/sanitize/options.sh"
BUILD=${BUILD_FUZZ:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-30}
ONLY=${FUZZ_TARGETS:-}

found=0
failures=""
for f in "$BUILD"/Fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f" | sed 's/^fuzz_//')
    if [ -n "$ONLY" ] && ! echo " $ONLY " | grep -q " $name "; then
        continue
    fi
    found=1
    maxlen=$(awk -v n="$name" '$1 == n { print $2 }' Fuzz/max-len.txt)
    if [ -z "$maxlen" ]; then
        echo "run-fuzzers: $name has no line in Fuzz/max-len.txt" >&2
        failures="$failures
$name: no line in Fuzz/max-len.txt"
        continue
    fi
    corpus=out/fuzz-corpus/$name
    mkdir -p "$corpus" out/fuzz-artifacts
    seeds=""
    [ -d "Fuzz/corpus/$name" ] && seeds="Fuzz/corpus/$name"
    # Seeds the fuzz build writes itself.
    [ -d "$BUILD/Fuzz/corpus/$name" ] && seeds="$seeds $BUILD/Fuzz/corpus/$name"
    dict=""
    [ -f "Fuzz/$name.dict" ] && dict="-dict=Fuzz/$name.dict"
    echo "== $name ($SECONDS_EACH s, inputs up to $maxlen bytes)"
    # The inputs this run of the target leaves are the ones not there before.
    before=$(find out/fuzz-artifacts -maxdepth 1 -name "$name-*" | sort)
    status=0
    "$f" -max_total_time="$SECONDS_EACH" -max_len="$maxlen" -print_final_stats=1 \
        -artifact_prefix="out/fuzz-artifacts/$name-" $dict "$corpus" $seeds || status=$?
    if [ "$status" -ne 0 ]; then
        inputs=$(find out/fuzz-artifacts -maxdepth 1 -name "$name-*" | sort |
            awk -v before="$before" 'BEGIN { n = split(before, old, "\n"); for (i = 1; i <= n; ++i) seen[old[i]] = 1 }
                                     !($0 in seen) { printf "%s%s", (count++ ? " " : ""), $0 }')
        echo "run-fuzzers: $name failed with exit status $status" >&2
        failures="$failures
$name: exit status $status${inputs:+, inputs: $inputs}"
    fi
done
[ "$found" = 1 ] || { echo "run-fuzzers: no fuzz targets in $BUILD/Fuzz" >&2; exit 1; }
if [ -n "$failures" ]; then
    echo "run-fuzzers: these targets failed:$failures" >&2
    exit 1
fi
echo "run-fuzzers: every target ran to its end"
