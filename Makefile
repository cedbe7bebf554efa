# Entry points for a fresh Debian machine:
#   make run      installs what is missing, builds and starts the reader
#   make test     installs what is missing, builds and runs every test, also
#                 under AddressSanitizer and UndefinedBehaviorSanitizer, then
#                 runs every fuzz target for FUZZ_SECONDS (30) each
#   make install  installs what is missing, builds and installs the reader
#                 under PREFIX (default ~/.local) with its menu entry and icons
#   make deb      installs what is missing, builds and makes the Debian
#                 package $(BUILD)/mozhou-reader_<version>_<arch>.deb
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
# A fixed seed keeps the short runs of make test repeatable; 0 draws one.
FUZZ_SEED ?= 1
CMAKE_FLAGS ?=
PREFIX ?= $(HOME)/.local

.PHONY: deps build run install deb test test-fast test-asan fuzz bench clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/bin/reader

# Desktops that read the MIME cache would not offer the reader under
# "Open with" until it is rebuilt.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	update-desktop-database -q $(PREFIX)/share/applications

deb: build
	cd $(BUILD) && cpack -G DEB

test-fast: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DREADER_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	# The speech service's client library reads its 13,000-line voice list
	# with strstr over what is left of it, which the sanitizer's checked
	# strstr turns quadratic: minutes instead of seconds.
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_strstr=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer needs clang; the fuzz build is a tree of its own.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREADER_SANITIZE=ON -DREADER_BUILD_FUZZ=ON -DREADER_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	FUZZ_SEED=$(FUZZ_SEED) bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

test: test-fast test-asan fuzz

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DREADER_BUILD_BENCH=ON -DREADER_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash bench/run.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
