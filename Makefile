# Set-up commands: `make run` and `make test` (README.md).
BUILD      ?= build
BUILD_FUZZ ?= build-fuzz
BUILD_SANITIZE ?= build-sanitize
BUILD_BENCH ?= build-bench
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 30
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-suite test-tsan run play bench fuzz sanitize clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The loading tests run a second time under ThreadSanitizer (clang).
# test-suite and test-tsan are its two stages on a tree already built
# (scripts/ci-cost.sh times them one by one).
test: build
	@$(MAKE) --no-print-directory test-suite
	@$(MAKE) --no-print-directory test-tsan

test-suite:
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-tsan:
	@JOBS=$(JOBS) scripts/run-tsan-tests.sh

# The default game, headless, on the demo device script: presented frames
# (every 10th) in out/frames, its sound in out/audio.wav, the game's saved
# progress (the preferences store) under the device home out/home.
PLAYER_FLAGS ?= --events Content/demo-events.txt --frames-out out/frames --every 10 --audio-out out/audio.wav

run: build
	@rm -rf out/frames out/home
	@mkdir -p out
	@$(BUILD)/Classes/Main/zorva-player --bundle $(BUILD)/GameBundle --home out/home $(PLAYER_FLAGS)
	@echo "frames: $$(ls out/frames | wc -l) in out/frames; sound: out/audio.wav; home: out/home"

# The default game in a desktop window, on the wall clock, with the mouse as
# fingers; its device home (what it saves) is kept from play to play.
play: build
	@mkdir -p out
	@$(BUILD)/Classes/Main/zorva-player --bundle $(BUILD)/GameBundle --home out/play-home --window

# Benchmarks in an optimised build of their own (Release: -O3, no -march),
# each in a process of its own.
bench: deps
	@cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVA_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_BENCH) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks.sh $(BUILD_BENCH)

fuzz:
	@scripts/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DZORVA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers
	@BUILD_FUZZ=$(BUILD_FUZZ) FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzzers.sh

# The whole suite under ASan and UBSan (clang, from debian-packages.txt), in
# its own build folder; not part of `make test`.
sanitize: deps
	@BUILD_SANITIZE=$(BUILD_SANITIZE) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/run-sanitize-tests.sh

clean:
	rm -rf $(BUILD) $(BUILD_FUZZ) $(BUILD_SANITIZE) $(BUILD_BENCH) out
