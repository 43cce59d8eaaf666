# make demo     - install what is missing, build, create demo/ and run the editor on it
# make test     - install what is missing, check the formatting, build (plain, with sanitizers
#                 and with clang++) and run every test, then build the Debian package and read it
# make fuzz     - build the libFuzzer targets with clang++ and run each for FUZZ_SECONDS
# make install  - install into PREFIX (default /usr/local): bin/vuvivuda (stripped), the manual
#                 page, the help file, the copyright file and the changelog
# make package  - build the Debian package (build/vuvivuda_<version>_<arch>.deb)
# make demo and make install build only the program and the files installed with it; make test
# and make package build everything.

BUILD      ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# FUZZ_TARGETS=renderer runs only that target.
FUZZ_TARGETS ?=
DEMO_DIR   ?= demo
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

PACKAGES := cmake ninja-build g++ clang clang-format libgtest-dev libgmock-dev libbenchmark-dev \
            libncurses-dev lintian \
            tmux locales libcli11-dev nlohmann-json3-dev dpkg-dev file libclang-rt-14-dev
.PHONY: all deps configure program build build-asan build-clang test fuzz demo install package \
        package-check clean \
        format format-check

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else \
	    echo "Missing packages. Run:  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The program with its help file, manual page and changelog; no tests, fuzz replays or benchmarks.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target installable

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVUVI_SANITIZE=ON -DVUVI_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The same tree built by clang++, without the benchmarks.
build-clang: deps
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUVI_BENCH=OFF >/dev/null
	cmake --build $(CLANG_BUILD) -j $(JOBS)

test: format-check build build-asan build-clang
	@status=0; \
	echo "== tests (release build) =="; \
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) || status=1; \
	echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="; \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) || status=1; \
	echo "== tests (clang++ build) =="; \
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS) || status=1; \
	echo "== Debian package =="; \
	$(MAKE) --no-print-directory package-check || status=1; \
	exit $$status

# The fuzz targets (fuzz/) under libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVUVI_FUZZ=ON -DVUVI_TESTS=OFF -DVUVI_BENCH=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The program is called by its absolute path, so DEMO_DIR may lie anywhere.
demo: program
	@if [ ! -e "$(DEMO_DIR)" ]; then $(BUILD)/vuvivuda --make-demo "$(DEMO_DIR)"; fi
	cd "$(DEMO_DIR)" && WREN="$$(pwd)" "$(abspath $(BUILD))/vuvivuda"

install: program
	cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

package: build
	cd $(BUILD) && cpack -G DEB

# The package is built and read back: control fields, the description's lines, the installed
# files, and lintian, which fails on any error or warning the package does not override.
package-check: package
	tests/package/check_package.sh "$$(ls -t $(BUILD)/vuvivuda_*.deb | head -n 1)" .

SOURCES = find src tests bench tools fuzz \( -name '*.cpp' -o -name '*.h' \) -print

format:
	$(SOURCES) | xargs clang-format -i

# Fails when a source file differs from what clang-format makes of it.
format-check: deps
	@$(SOURCES) | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD)
