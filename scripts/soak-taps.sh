#!/usr/bin/env bash
# Soak: the engine demo (the player tests' demo bundle) under 100,000 taps. Builds a device script of
# TAPS taps (one every two frames, spread over the landscape screen), plays
# it on the demo with its own end switched off, and prints the
# player's resident memory every EVERY presented frames. The memory rises
# while the level settles; from frame SETTLED on it must stay flat: the
# script fails when it grows by more than ALLOWED_KB from the first sample
# at or after SETTLED to the last.
#
#   scripts/soak-taps.sh   (BUILD=build TAPS=100000 EVERY=10000 SETTLED=20000 ALLOWED_KB=2048 JOBS=3)
#
# Not part of make test: 100,000 taps take about 7 minutes (docs/testing.md).
set -euo pipefail

cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
TAPS=${TAPS:-100000}
EVERY=${EVERY:-10000}
SETTLED=${SETTLED:-20000}
ALLOWED_KB=${ALLOWED_KB:-2048}
JOBS=${JOBS:-3}

cmake --build "$BUILD" -j "$JOBS" --target zorva-player zorva-databuilder zorva_demo_bundle >/dev/null

work=$(mktemp -d /tmp/zorva-soak-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The demo's bundle as the build makes it (its level with the game's
# built-in resources, skin and effects, which name the shaders, meshes and
# clips beside them and one another's objects, kept in their folders),
# without its quitter, which would end the run at frame 150.
demo=Tests/Fixtures/Player/DemoScene.bundle.txt
cp -r Content "$work/Content"
mkdir -p "$work/Tests/Fixtures"
cp -r Tests/Fixtures/Player "$work/Tests/Fixtures/Player"
awk '
    /^object MonoBehaviour name=Demo.Quit$/ { skipping = 1; next }
    skipping && /^$/ { skipping = 0; next }
    skipping { next }
    { sub(/, \(114, @Demo.Quit\)/, ""); print }
' "$demo" > "$work/$demo"
if grep -q "Demo.Quit" "$work/$demo"; then
    echo "soak-taps: could not take the quitter out of $demo" >&2
    exit 1
fi
if ! "$BUILD/Tools/DataBuilder/zorva-databuilder" --out "$work/Bundle" --managed "$BUILD/Data/Managed" "$work/$demo" \
        "$work/Content/DefaultResources.bundle.txt" "$work/Content/GameSkin.bundle.txt" \
        "$work/Content/Effects.bundle.txt" >"$work/builder.txt" 2>&1; then
    echo "soak-taps: the data builder refused the soak bundle" >&2
    tail -20 "$work/builder.txt" >&2
    exit 1
fi

# One tap every two display-link frames (1/30 s each): down in one frame, up
# in the next.
awk -v taps="$TAPS" 'BEGIN {
    for (i = 0; i < taps; ++i) {
        x = 40 + (i * 37) % 400; y = 40 + (i * 53) % 240
        printf "%.4f touch began 1 %d %d\n", (2 * i + 0.5) / 30, x, y
        printf "%.4f touch ended 1\n", (2 * i + 1.5) / 30
    }
    printf "%.4f end\n", (2 * taps + 30) / 30
}' > "$work/taps.txt"
frames=$((2 * TAPS + 30))
echo "soak-taps: $TAPS taps ($(du -h "$work/taps.txt" | cut -f1) device script), about $frames frames"

mkdir -p "$work/frames"
"$BUILD/Classes/Main/zorva-player" --bundle "$work/Bundle" --home "$work/home" --events "$work/taps.txt" \
    --frames-out "$work/frames" --every "$EVERY" >"$work/out.txt" 2>"$work/err.txt" &
player=$!

# Every EVERY-th frame lands in the frames folder: the player's resident
# memory is sampled as each appears (the frames are only markers).
. scripts/soak-watch.sh
first=""
firstFrame=0
last=""
while read -r marked kb; do
    frame=$((marked * EVERY))
    printf "frame %7d  resident %7d KB\n" "$frame" "$kb"
    # The first sample once the level has settled.
    if [ -z "$first" ] && [ "$frame" -ge "$SETTLED" ]; then first=$kb; firstFrame=$frame; fi
    last=$kb
done < <(soak_watch "$player" "$work/frames")
status=0
wait "$player" || status=$?
if [ "$status" -ne 0 ]; then
    echo "soak-taps: the player ended with $status" >&2
    tail -20 "$work/err.txt" >&2
    exit 1
fi
echo "soak-taps: $(grep -c "touch" "$work/out.txt" || true) touch lines from the game"
if [ -z "$first" ] || [ -z "$last" ]; then
    echo "soak-taps: no samples from frame $SETTLED on" >&2
    exit 1
fi
growth=$((last - first))
echo "soak-taps: resident memory from frame $firstFrame to the end: $first KB -> $last KB ($growth KB)"
if [ "$growth" -gt "$ALLOWED_KB" ]; then
    echo "soak-taps: resident memory grew by more than $ALLOWED_KB KB" >&2
    exit 1
fi
