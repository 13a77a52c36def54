#!/bin/sh
# Plays one level's device script under perf and prints where its frames go:
# the 25 functions with the most self time, and the share of each area.
#
#   scripts/profile-playthrough.sh LEVEL|SCRIPT [--every K] [--home DIR]
#
# LEVEL (1 to 9) plays the winning script Content/Playthrough/levelLEVEL-*.txt
# (the one that is not a lost, continued or tampered run); SCRIPT is any
# device script's path. Levels 4 to 9 start on a home whose store unlocks
# them, as their playthrough tests do; a continued run's second part first
# plays its first part, unprofiled, on the same home. --every K writes
# every K-th frame as PNG, as the playthrough tests do (none by default).
# --home DIR plays on a copy of the device home DIR (a saved game to continue).
#
# The player is built in its own folder ($BUILD_PROFILE, build-profile/) as
# Release with frame pointers, so that call chains can be walked; samples are
# the software cpu-clock event (no hardware counters are needed), over every
# thread of the run; the script runtime writes its map of compiled code
# (MONO_ENV_OPTIONS=--jitmap), so managed methods have their names.
#
# A sample's self time goes to the area of its function: the engine's by the
# area library that defines it, the libraries' by their file. Samples in the
# C library, the kernel, unnamed code or templates that several areas define
# go to the nearest caller with an area (a memcpy called by the GL driver is
# the driver's); unnamed code no caller claims is the driver's compiled
# shaders (compiled script methods all have their names). The table's area
# column is the one most of a function's samples went to. The areas:
#   scripts and the runtime  compiled scripts, the script runtime and its
#                            collector, the behaviour lists and delayed calls,
#                            the bindings (Runtime/Mono, Scripting, Export*,
#                            GameCode)
#   physics kit              the physics manager and the kit (Runtime/Dynamics,
#                            Platform/Physics, Bullet)
#   audio kit                the audio manager and the kit (Runtime/Audio,
#                            Platform/Audio, OpenAL Soft, libsndfile)
#   rendering on the device  the graphics device, GL calls, shaders and
#                            materials, draw routines, meshes (Runtime/GfxDevice,
#                            Platform/GL, Runtime/Shaders, Runtime/Graphics,
#                            Runtime/Filters/Mesh, Classes)
#   culling and batching     cameras, render loops, renderers and their
#                            batching, particles (Runtime/Camera,
#                            Runtime/Filters but its Mesh and Misc parts)
#   GL driver                Mesa (its GL, EGL, gallium and LLVM libraries and
#                            the shader code it compiles)
#   frames written           PNG encoding and zlib
#   rest of the engine       every other area (loading, objects, transforms,
#                            text, the player loop, the shell, utilities)
#   unattributed             what no caller claims: the kernel and C library
#                            functions whose call chain ends in them (they keep
#                            no frame pointer), the dynamic linker at start-up
set -e
# The profiler is this script's need alone, not the build's or the tests'.
command -v perf >/dev/null 2>&1 || { echo "$0: needs perf (Debian package linux-perf)" >&2; exit 1; }
cd "$(dirname "$0")/.."
root=$(pwd)
BUILD=${BUILD_PROFILE:-build-profile}
JOBS=${JOBS:-3}

usage() {
    echo "usage: $0 LEVEL|SCRIPT [--every K] [--home DIR]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
target=$1
shift
every=0
given_home=""
while [ $# -gt 0 ]; do
    case $1 in
    --every) [ $# -ge 2 ] || usage; every=$2; shift 2 ;;
    --home) [ $# -ge 2 ] && [ -d "$2" ] || usage; given_home=$(cd "$2" && pwd); shift 2 ;;
    *) usage ;;
    esac
done

playthroughs=$root/Content/Playthrough
case $target in
[1-9])
    level=$target
    scripts=$(ls "$playthroughs"/level"$level"-*.txt 2>/dev/null | grep -v -e '-lost' -e '-continue' -e '-tampered' || true)
    if [ -z "$scripts" ] || [ "$(echo "$scripts" | wc -l)" -ne 1 ]; then
        echo "$0: no single winning script for level $level in $playthroughs; give a script's path:" >&2
        ls "$playthroughs" >&2
        exit 2
    fi
    script=$scripts
    ;;
*)
    [ -f "$target" ] || { echo "$0: no script $target" >&2; exit 2; }
    script=$(cd "$(dirname "$target")" && pwd)/$(basename "$target")
    level=$(basename "$script" | sed -n 's/^level\([1-9]\).*/\1/p')
    ;;
esac

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVA_TESTS=OFF -DZORVA_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="-fno-omit-frame-pointer" -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer" ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target zorva-player zorva_default_bundle >/dev/null

name=$(basename "$script" .txt)
out=$root/$BUILD/profiles/$name
rm -rf "$out"
mkdir -p "$out"
home=$out/home
player="$root/$BUILD/Classes/Main/zorva-player"

# Levels past the three open ones need a store that unlocks them.
if [ -n "$given_home" ]; then
    cp -R "$given_home" "$home"
elif [ -n "$level" ] && [ "$level" -ge 4 ]; then
    python3 - "$home/Library/Preferences/com.zorva.game.prefs" "$level" <<'EOF'
import os, struct, sys
path, level = sys.argv[1], int(sys.argv[2])
os.makedirs(os.path.dirname(path), exist_ok=True)
key = b"progress.unlockedLevels"
# The store file: "ZUDF", version 1, the entry count, then each entry's key,
# type code and value (an int as eight little-endian bytes).
data = b"ZUDF" + struct.pack("<II", 1, 1) + struct.pack("<I", len(key)) + key + b"i" + struct.pack("<q", level)
open(path, "wb").write(data)
EOF
fi
case $script in
*-continue-2.txt)
    first=$(echo "$script" | sed 's/-continue-2\.txt$/-continue-1.txt/')
    "$player" --bundle "$root/$BUILD/GameBundle" --home "$home" --events "$first" >"$out/first-part.log" 2>&1
    ;;
esac

frames=""
[ "$every" -gt 0 ] && frames="--frames-out $out/frames --every $every"
start=$(date +%s.%N)
# shellcheck disable=SC2086
MONO_ENV_OPTIONS=--jitmap perf record -q -e cpu-clock -F 2000 --call-graph fp -o "$out/perf.data" -- \
    "$player" --bundle "$root/$BUILD/GameBundle" --home "$home" --events "$script" $frames >"$out/player.log" 2>&1 || {
    echo "$0: the run failed (exit $?); its log: $out/player.log" >&2
    exit 1
}
end=$(date +%s.%N)
game=$(awk '$1 ~ /^[0-9.]+$/ && ($2 == "end" || $2 == "terminate") { t = $1 } END { print t + 0 }' "$script")

perf script -i "$out/perf.data" --no-demangle -F comm,pid,tid,ip,sym,dso 2>/dev/null >"$out/samples.txt"
for library in "$root/$BUILD"/libzorva_*.a "$root/$BUILD"/Classes/Main/libzorva_player_cli.a; do
    [ -f "$library" ] || continue
    nm --defined-only "$library" 2>/dev/null | awk -v lib="$(basename "$library" .a)" 'NF >= 3 && $2 ~ /[TtWw]/ { print lib, $3 }'
done >"$out/symbols.txt"

python3 - "$out" "$script" "$start" "$end" "$game" <<'EOF'
import collections, re, subprocess, sys

out, script, start, end, game = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])

SCRIPTS, PHYSICS, AUDIO, DEVICE, CULLING, DRIVER, FRAMES, ENGINE, UNATTRIBUTED = (
    "scripts and the runtime", "physics kit", "audio kit", "rendering on the device", "culling and batching",
    "GL driver", "frames written", "rest of the engine", "unattributed")
ORDER = [SCRIPTS, PHYSICS, AUDIO, DEVICE, CULLING, DRIVER, FRAMES, ENGINE, UNATTRIBUTED]

def library_area(lib):
    name = lib[len("libzorva_"):] if lib.startswith("libzorva_") else lib
    for prefix, area in (("Runtime_Mono", SCRIPTS), ("Runtime_Scripting", SCRIPTS), ("Runtime_Export", SCRIPTS),
                         ("Runtime_GameCode", SCRIPTS), ("Runtime_Dynamics", PHYSICS), ("Platform_Physics", PHYSICS),
                         ("Runtime_Audio", AUDIO), ("Platform_Audio", AUDIO), ("Runtime_GfxDevice", DEVICE),
                         ("Platform_GL", DEVICE), ("Runtime_Shaders", DEVICE), ("Runtime_Graphics", DEVICE),
                         ("Runtime_Filters_Mesh_MeshRenderer", CULLING), ("Runtime_Filters_Mesh_MeshBatching", CULLING),
                         ("Runtime_Filters_Mesh", DEVICE), ("Runtime_Filters_Misc", ENGINE),
                         ("Runtime_Filters", CULLING), ("Runtime_Camera", CULLING), ("Classes", DEVICE)):
        if name == prefix or name.startswith(prefix + "_") or (prefix == "Classes" and name == "Classes"):
            return area
    return ENGINE

areas_of_symbol = collections.defaultdict(set)
for line in open(out + "/symbols.txt"):
    lib, symbol = line.split()
    areas_of_symbol[symbol].add(library_area(lib))

# None: no area of its own; the caller's counts.
def area_of(symbol, dso):
    base = dso.rsplit("/", 1)[-1]
    # Unnamed code in the runtime's map is code no method owns: the GL
    # driver's compiled shaders live in the same kind of memory.
    if symbol == "[unknown]" and (base.startswith("perf-") or base.startswith("[")):
        return None
    if "perf-" in base and base.endswith(".map") or base.startswith("[JIT]"):
        return SCRIPTS
    if base.startswith("libmono"):
        return SCRIPTS
    if base.startswith(("libBullet", "libLinearMath")):
        return PHYSICS
    if base.startswith(("libopenal", "libsndfile", "libvorbis", "libogg", "libFLAC", "libopus", "libmpg123", "libmp3lame")):
        return AUDIO
    if (base.startswith(("libGL", "libEGL", "libgallium", "libglapi", "libLLVM", "libgbm", "libdrm", "libxshmfence",
                         "libexpat", "libelf", "libz3"))
            or "_dri" in base or "/dri/" in dso or base.startswith("libvulkan")):
        return DRIVER
    if base.startswith(("libpng", "libz.so")):
        return FRAMES
    if base == "zorva-player":
        found = areas_of_symbol.get(symbol)
        if found and len(found) == 1:
            return next(iter(found))
        return None
    return None

FRAME = re.compile(r"^\s*([0-9a-f]+)\s+(.*?)\s*\((.*)\)\s*$")
self_samples = collections.Counter()
area_samples = collections.Counter()
main_self_samples = collections.Counter()
main_area_samples = collections.Counter()
symbol_area = {}
main_symbol_area = {}
threads = collections.Counter()
total = 0

def take(sample):
    global total
    if not sample:
        return
    total += 1
    (comm, main), frames = sample[0], sample[1:]
    threads[comm] += 1
    top_symbol, top_dso = frames[0] if frames else ("[unknown]", "[unknown]")
    area = None
    for symbol, dso in frames:
        area = area_of(symbol, dso)
        if area is not None:
            break
    # Unnamed code no caller claims is the driver's compiled shaders (every
    # compiled script method is in the runtime's map): on its rasterizer
    # threads and on the main thread, where vertices are shaded.
    if area is None and (comm.startswith("llvmpipe") or top_symbol == "[unknown]" and "perf-" in top_dso):
        area = DRIVER
    area = area or UNATTRIBUTED
    area_samples[area] += 1
    key = (top_symbol, top_dso.rsplit("/", 1)[-1])
    self_samples[key] += 1
    symbol_area.setdefault(key, collections.Counter())[area] += 1
    if main:
        main_area_samples[area] += 1
        main_self_samples[key] += 1
        main_symbol_area.setdefault(key, collections.Counter())[area] += 1

sample = []
for line in open(out + "/samples.txt", errors="replace"):
    if not line.strip():
        take(sample)
        sample = []
        continue
    if not line.startswith(("\t", " ")) or not sample:
        take(sample)
        words = line.split()
        # "comm pid/tid": the main thread is the one whose id is the process's.
        ids = words[-1].split("/") if words else []
        sample = [(" ".join(words[:-1]) or "?", len(ids) == 2 and ids[0] == ids[1])]
        continue
    m = FRAME.match(line)
    if m:
        sample.append((m.group(2) or "[unknown]", m.group(3)))
take(sample)

if total == 0:
    print("no samples")
    sys.exit(1)

def names(top):
    mangled = [symbol for (symbol, _), _ in top]
    text = subprocess.run(["c++filt"], input="\n".join(mangled), capture_output=True, text=True).stdout
    return text.split("\n")

def table(title, counts, of, areas):
    top = counts.most_common(25)
    shown = names(top)
    print(title)
    print("%7s  %-24s  %-26s  %s" % ("self", "area", "object", "function"))
    for i, ((symbol, dso), n) in enumerate(top):
        name = shown[i] if i < len(shown) and shown[i] else symbol
        if len(name) > 100:
            name = name[:97] + "..."
        area = areas[(symbol, dso)].most_common(1)[0][0]
        print("%6.2f%%  %-24s  %-26s  %s" % (100.0 * n / of, area, dso[:26], name))
    print()

main_total = sum(main_area_samples.values()) or 1
wall = end - start
print("Profile of %s" % script.rsplit("/", 1)[-1])
print("%d samples of cpu-clock at 2000 Hz (%.1f processor-seconds) over every thread, %d on the main thread;"
      " %.1f s of wall time" % (total, total / 2000.0, main_total, wall))
if game > 0:
    print("%.1f s of game time: %.1f times real time under perf" % (game, game / wall))
print("threads by name: " + ", ".join("%s %.1f%%" % (comm, 100.0 * n / total) for comm, n in threads.most_common(6)))
print()
table("Top 25 functions by self time, every thread", self_samples, total, symbol_area)
table("Top 25 functions by self time, the main thread (what each frame waits for)", main_self_samples, main_total, main_symbol_area)
print("Share of each area  %12s  %12s" % ("every thread", "main thread"))
for area in ORDER:
    print("%-24s  %9.2f%%  %10.2f%%" % (area, 100.0 * area_samples[area] / total, 100.0 * main_area_samples[area] / main_total))
EOF
# The run's map of compiled code, once perf has read it.
map=$(sed -n 's/^Script runtime: JIT map \(\/tmp\/perf-[0-9]*\.map\)$/\1/p' "$out/player.log" | head -n 1)
[ -n "$map" ] && rm -f "$map"
exit 0
