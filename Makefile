# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# 1: the build is optimised with a profile trained on the engine's benchmarks (scripts/pgo-train.sh); 0: without.
PGO        ?= 1

.PHONY: all setup build run play test asan-test clean

all: build

setup:
	@scripts/setup.sh

PROFILE    := $(abspath $(BUILD))/pgo-profile
ifeq ($(PGO),1)
PROFILE_ARGS = -DTUMBLIX_PROFILE_USE=$(PROFILE)
else
PROFILE_ARGS = -DTUMBLIX_PROFILE_USE=
endif

build: setup
ifeq ($(PGO),1)
	@scripts/pgo-train.sh $(BUILD) $(JOBS) $(PROFILE)
endif
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(PROFILE_ARGS) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@BUILD=$(BUILD) scripts/main-job.sh

# One match: client 1 in a window, played by a person, against seven autopilots (all headless without a display).
play: build
	@scripts/match_run.py --server $(BUILD)/apps/tumblix-server/tumblix-server --client $(BUILD)/apps/tumblix/tumblix \
	  --clients 8 --play

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# The end-to-end matches (label e2e) run in `make test` only: their time limits are for an optimised build.
asan-test: setup
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTUMBLIX_SANITIZE=ON -DTUMBLIX_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 600 -LE e2e

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
