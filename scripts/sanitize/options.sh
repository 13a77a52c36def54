# Sanitizer options for the ASan/UBSan builds (sourced, with $root set to the
# repository, by scripts/run-sanitize-tests.sh and scripts/run-fuzzers.sh;
# source it the same way to run one of their programs by hand).
#
# The script runtime catches null references through SIGSEGV and its
# collector stops threads with signals and scans their stacks, so ASan leaves
# those signals to it and keeps locals on the real stack (no fake stacks the
# collector would not scan). Allocations too large to serve return null, as
# malloc does, so the engine's own out-of-memory paths run. The dynamic TLS
# of libraries loaded after start-up (the GL driver's) is not tracked: this
# runtime can take a slot of glibc's TLS vector that is not yet set up for a
# block, and its leak check then crashes scanning a bogus range.
sanitize_dir=${ZORVA_SANITIZE_DIR:-$root/scripts/sanitize}
export ASAN_OPTIONS="halt_on_error=1:allocator_may_return_null=1:abort_on_error=0:detect_leaks=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:use_sigaltstack=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0:strict_init_order=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$sanitize_dir/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$sanitize_dir/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
