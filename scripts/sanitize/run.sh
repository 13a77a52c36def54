#!/bin/sh
# Runs one program of a sanitized build (ASan/UBSan, the fuzz build) with the
# sanitizer options the test and fuzz runners give theirs: the build runs
# the data builder, which starts the script runtime, this way.
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/sanitize/options.sh"
exec "$@"
