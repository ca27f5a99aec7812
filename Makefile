# make run   - install what is missing, build, start Zanit on the demo bank
# make test  - install what is missing, build, run every test through ctest
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
DEMO ?= $(if $(wildcard data/ZanitDemo.sf2),data/ZanitDemo.sf2,/usr/share/sounds/sf2/TimGM6mb.sf2)

# ccache hits across clones in other folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

GUI_ASAN_BUILD ?= build-gui-asan

.PHONY: all deps build build-asan build-tsan run test test-gui-asan bench clean

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DZANIT_CORE_ONLY=ON -DZANIT_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The live engine's threads and the offline render's workers under
# ThreadSanitizer.
build-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DZANIT_CORE_ONLY=ON -DZANIT_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_engine test_engine_stress test_render_threads

# The desktop program's tests with AddressSanitizer + UBSan (a full Qt build;
# not part of `make test`, which it would make too long for a 2-core machine).
test-gui-asan: deps
	cmake -S . -B $(GUI_ASAN_BUILD) -G Ninja -DZANIT_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(GUI_ASAN_BUILD) -j $(JOBS)
	cd $(GUI_ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -L 'shell|views'

run: build
	$(BUILD)/shell/zanit $(DEMO)

test: build build-asan build-tsan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-suppressions.txt UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L core
	cd $(TSAN_BUILD) && ctest --output-on-failure -L engine
	$(MAKE) fuzz-smoke

bench: build
	bash scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(GUI_ASAN_BUILD)

# Fuzzing with clang's libFuzzer: `make fuzz` runs every target for
# FUZZ_SECONDS (default 120) each and keeps corpora and findings outside the
# repository ($XDG_CACHE_HOME/zanit/fuzz); `make fuzz-smoke` (part of
# `make test`) runs each for 30 s from the seeds.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 120
.PHONY: fuzz fuzz-build fuzz-smoke
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DZANIT_FUZZ=ON -DZANIT_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz-run $(FUZZ_BUILD)

fuzz-smoke: fuzz-build
	cd $(FUZZ_BUILD) && ctest -V -j $(JOBS) -L fuzz

# Installs the programs, libZanitLib.so and the desktop integration (menu
# entry, icon, MIME types, AppStream data) under PREFIX.
PREFIX ?= /usr/local
.PHONY: install
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
