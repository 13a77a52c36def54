# Set-up commands: `make run` and `make test` (README.md).
BUILD      ?= build
BUILD_FUZZ ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 30
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The loading tests run a second time under ThreadSanitizer (clang).
test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@JOBS=$(JOBS) scripts/run-tsan-tests.sh

# The furthest thing that works: the foundation demo, until the player exists.
run: build
	@mkdir -p out
	@$(BUILD)/Tools/FoundationDemo/zorva-foundation-demo out

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@set -e; for b in $(BUILD)/Benchmarks/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; $$b; done

fuzz:
	@scripts/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DZORVA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers
	@set -e; for f in $(BUILD_FUZZ)/Fuzz/fuzz_*; do [ -x "$$f" ] || continue; \
	  name=$$(basename $$f | sed 's/^fuzz_//'); \
	  corpus=out/fuzz-corpus/$$name; mkdir -p $$corpus; \
	  seeds=""; [ -d Fuzz/corpus/$$name ] && seeds=Fuzz/corpus/$$name; \
	  echo "== $$f ($(FUZZ_SECONDS) s)"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$corpus $$seeds; \
	done

clean:
	rm -rf $(BUILD) $(BUILD_FUZZ) out
