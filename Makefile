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

# The default game, headless, on the demo device script: presented frames
# (every 10th) in out/frames, the game's screenshot and preferences under
# the device home out/home.
PLAYER_FLAGS ?= --events Content/demo-events.txt --frames-out out/frames --every 10

run: build
	@rm -rf out/frames out/home
	@mkdir -p out
	@$(BUILD)/Classes/Main/zorva-player --bundle $(BUILD)/GameBundle --home out/home $(PLAYER_FLAGS)
	@echo "frames: $$(ls out/frames | wc -l) in out/frames; screenshot: $$(ls out/home/Documents/*.png)"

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
