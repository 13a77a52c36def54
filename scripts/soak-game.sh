#!/usr/bin/env bash
# Soak: the default game plays one level PLAYS times in one player run on
# one home, and the player's resident memory is sampled once a play, on
# that play's results screen. Each play starts from the level selection (the
# first from the boot scene through the menu), takes mode 1, taps the
# level's prompt and fast play and places nothing, so the waves take the
# lives and the results screen shows the lost title; its "Fields" button
# leads to the next play. From play SETTLED on the memory must stay flat:
# the script fails when it grows by more than ALLOWED_KB from that play's
# sample to the last.
#
#   scripts/soak-game.sh   (BUILD=build PLAYS=100 LEVEL=1 SETTLED=10 ALLOWED_KB=2048 JOBS=3)
#
# LEVEL is 1, 2 or 3, the levels a fresh home may start. Not part of make
# test: 100 plays take about 11 minutes (docs/testing.md).
set -euo pipefail

cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
PLAYS=${PLAYS:-100}
LEVEL=${LEVEL:-1}
SETTLED=${SETTLED:-10}
ALLOWED_KB=${ALLOWED_KB:-2048}
JOBS=${JOBS:-3}

case "$LEVEL" in
1|2|3) ;;
*) echo "soak-game: LEVEL must be 1, 2 or 3 (the levels a fresh home may start), not $LEVEL" >&2; exit 2 ;;
esac
if [ "$PLAYS" -lt "$SETTLED" ] || [ "$SETTLED" -lt 1 ]; then
    echo "soak-game: PLAYS ($PLAYS) must be at least SETTLED ($SETTLED), which is at least 1" >&2
    exit 2
fi

cmake --build "$BUILD" -j "$JOBS" --target zorva-player zorva-touchpoints zorva_default_bundle >/dev/null

work=$(mktemp -d /tmp/zorva-soak-game-XXXXXX)
trap 'rm -rf "$work"' EXIT
bundle="$BUILD/GameBundle"

# The touch points of the objects each play taps, on the landscape screen,
# from the scenes' cameras (scene numbers as the playthroughs give them).
point() {
    "$BUILD/Tools/TouchPoints/zorva-touchpoints" --bundle "$bundle" --scene "$1" --screen 480x320 object "$2"
}
play=$(point 4 PlayButton)
tile=$(point 3 "Tile$LEVEL")
mode=$(point 2 StartMode1)
prompt=$(point 8 LevelStartPrompt)
speed=$(point 8 SpeedToggle)
fields=$(point 5 ResultsToFields)

# Each play has CYCLE seconds of the device clock; a lost level 1 to 3
# reaches its results screen 70 to 80 s after its mode is chosen. Play 1
# reaches the level selection after the intro (12 s); play n >= 2 leaves
# play n - 1's results at n x CYCLE - 85 s; every play's sample is taken at
# its end, n x CYCLE s, and the run ends 15 s after the last.
CYCLE=90
awk -v plays="$PLAYS" -v cycle="$CYCLE" -v play="$play" -v tile="$tile" -v mode="$mode" \
    -v prompt="$prompt" -v speed="$speed" -v fields="$fields" '
    function tap(t, finger, at) {
        printf "%.2f touch began %d %s\n%.2f touch ended %d\n", t, finger, at, t + 0.1, finger
    }
    function start(t) {
        tap(t, 1, tile); tap(t + 1.5, 1, mode); tap(t + 3.5, 0, prompt); tap(t + 4.5, 0, speed)
    }
    BEGIN {
        tap(13, 1, play)
        start(14.5)
        for (n = 2; n <= plays; ++n) {
            t = n * cycle - 85
            tap(t, 1, fields)
            start(t + 1.5)
        }
        printf "%.2f end\n", plays * cycle + 15
    }' > "$work/plays.txt"
every=$((CYCLE * 30))
echo "soak-game: $PLAYS plays of level $LEVEL, about $((PLAYS * every)) frames"

mkdir -p "$work/frames"
"$BUILD/Classes/Main/zorva-player" --bundle "$bundle" --home "$work/home" --events "$work/plays.txt" \
    --frames-out "$work/frames" --every "$every" >"$work/out.txt" 2>"$work/err.txt" &
player=$!

# Every play's last frame lands in the frames folder: the player's resident
# memory is sampled as each appears (the frames are only markers).
. scripts/soak-watch.sh
first=""
last=""
while read -r marked kb; do
    printf "play %4d  resident %7d KB\n" "$marked" "$kb"
    if [ -z "$first" ] && [ "$marked" -ge "$SETTLED" ]; then first=$kb; fi
    last=$kb
done < <(soak_watch "$player" "$work/frames")
status=0
wait "$player" || status=$?
if [ "$status" -ne 0 ]; then
    echo "soak-game: the player ended with $status" >&2
    tail -20 "$work/err.txt" >&2
    exit 1
fi
started=$(grep -c "wave 0 starts" "$work/out.txt" || true)
lost=$(grep -c "^Results of level $LEVEL, outcome levelLost" "$work/out.txt" || true)
if [ "$started" -ne "$PLAYS" ] || [ "$lost" -lt "$PLAYS" ]; then
    echo "soak-game: $started of $PLAYS plays started their waves, results lines of a lost level $LEVEL: $lost" >&2
    exit 1
fi
if [ -z "$first" ] || [ -z "$last" ]; then
    echo "soak-game: no samples from play $SETTLED on" >&2
    exit 1
fi
growth=$((last - first))
if [ "$growth" -gt "$ALLOWED_KB" ]; then
    echo "soak-game: FAIL: resident memory from play $SETTLED to play $PLAYS: $first KB -> $last KB ($growth KB, more than $ALLOWED_KB KB)"
    exit 1
fi
echo "soak-game: PASS: resident memory from play $SETTLED to play $PLAYS: $first KB -> $last KB ($growth KB, at most $ALLOWED_KB KB)"
