#!/bin/sh
# Runs every benchmark of every Benchmarks program in a process of its own,
# so no benchmark inherits another's heap or caches. The machine's
# description is printed once, the table header once per program.
# Arguments: the build folder, then options for every program.
# BENCH_PROGRAMS="ScriptMath SceneObjects" runs only those programs, in one
# run, so that figures that belong together are measured side by side.
# A benchmark that fails (its output is shown) does not stop the others:
# every failure is listed at the end, and the run then exits with 1.
set -e
BUILD=$1
shift
out="$BUILD/bench-output.txt"
err="$BUILD/bench-errors.txt"
context=1
failures=""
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
    status=0
    names=$("$program" --benchmark_list_tests 2>"$err") || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$err"
        failures="$failures
$(basename "$program"): listing its benchmarks ended with exit status $status"
        continue
    fi
    for name in $names; do
        status=0
        "$program" --benchmark_filter="^$name\$" "$@" >"$out" 2>"$err" || status=$?
        if [ "$status" -ne 0 ]; then
            cat "$out" "$err"
            failures="$failures
$(basename "$program") $name: exit status $status"
            continue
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
if [ -n "$failures" ]; then
    echo "run-benchmarks: these benchmarks failed:$failures" >&2
    exit 1
fi
