# Sourced by the soak scripts (scripts/soak-*.sh). soak_watch PID FRAMES:
# while the player PID runs, the marker frames it writes into the folder
# FRAMES are counted and taken away, and at each new batch the player's
# resident memory is printed as "MARKERS KB" (MARKERS: frames so far).
soak_watch() {
    local watched=$1 frames=$2 marked=0 n kb
    while kill -0 "$watched" 2>/dev/null; do
        n=$(find "$frames" -name 'frame-*.png' | wc -l)
        if [ "$n" -gt 0 ]; then
            kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$watched/status" 2>/dev/null || true)
            marked=$((marked + n))
            rm -f "$frames/"*.png
            if [ -n "$kb" ]; then echo "$marked $kb"; fi
        fi
        sleep 0.2
    done
}
