#!/bin/sh
# Runs every benchmark of every Benchmarks program in a process of its own,
# so no benchmark inherits another's heap or caches. The machine's
# description is printed once, the table header once per program.
# Arguments: the build folder, then options for every program.
# BENCH_PROGRAMS="ScriptMath SceneObjects" runs only those programs, in one
# run, so that figures that belong together are measured side by side.
set -e
BUILD=$1
shift
out="$BUILD/bench-output.txt"
err="$BUILD/bench-errors.txt"
context=1
for program in "$BUILD"/Benchmarks/bench_*; do
    [ -x "$program" ] || continue
    if [ -n "${BENCH_PROGRAMS:-}" ]; then
        case " $BENCH_PROGRAMS " in
        *" $(basename "$program" | sed 's/^bench_//') "*) ;;
        *) continue ;;
        esac
    fi
    echo "== $(basename "$program")"
    header=1
    for name in $("$program" --benchmark_list_tests); do
        if ! "$program" --benchmark_filter="^$name\$" "$@" >"$out" 2>"$err"; then
            cat "$out" "$err"
            exit 1
        fi
        [ $context = 1 ] && cat "$err"
        context=0
        if [ $header = 1 ]; then
            cat "$out"
            header=0
        else
            tail -n +4 "$out"
        fi
    done
done
rm -f "$out" "$err"
