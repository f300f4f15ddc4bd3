# Thin wrapper over CMake. Each target first installs the Debian packages it needs
# (scripts/install-deps names the groups).
BUILD ?= build
WERROR ?= OFF
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOQUARN_WERROR=$(WERROR)
# New build trees use Ninja: fast, and one short line of progress. A tree keeps the
# generator it was made with.
CMAKE_GENERATOR ?= Ninja
export CMAKE_GENERATOR

.PHONY: all deps configure configured build run package uninstall test test-long test-sanitize fuzz bench bench-plot screenshots windows clean

all: build

# Every group of packages.
deps:
	@scripts/install-deps

# The tree with the tests and benchmarks.
configure:
	@scripts/install-deps build test
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# A tree that has a build system runs CMake again by itself when a CMakeLists.txt changes:
# only a new one is configured here, and without the tests, which make test adds.
# make configure applies new CMAKE_FLAGS to an old one.
configured:
	@scripts/install-deps build
	@$(if $(wildcard $(BUILD)/build.ninja $(BUILD)/Makefile),:,cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=OFF >/dev/null)

# The program, and with it all that cmake --install copies: the tests and benchmarks are
# left for make test.
run: configured
	@cmake --build $(BUILD) -j $(JOBS) --target loQuarn
	@cd res && $(abspath $(BUILD))/loQuarn

# The Debian package, built by dpkg-buildpackage from a clean copy of the sources in
# build-package.
package:
	@scripts/install-deps build package
	@JOBS=$(JOBS) scripts/build-package build-package

# Takes away what cmake --install put under PREFIX: make uninstall PREFIX=~/.local
uninstall:
	@cmake -D PREFIX="$(PREFIX)" -P cmake/uninstall.cmake

# The suite cross-builds the Windows executable too.
test: build
	@scripts/install-deps windows
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE long

# The whole suite again under AddressSanitizer (with leak checking) and UBSan, in its own tree.
test-sanitize:
	@scripts/install-deps build test sanitize
	@cmake -S . -B build-sanitize $(CMAKE_FLAGS) -DLOQUARN_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
		UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE long

# libFuzzer targets built with clang in build-fuzz, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 20
fuzz:
	@scripts/install-deps build sanitize
	@scripts/fuzz $(FUZZ_SECONDS)

# The long tests build the Debian package.
test-long: build
	@scripts/install-deps package
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L long

bench: build
	@$(BUILD)/bench/loquarn-bench

# Needs gnuplot (Debian: gnuplot-nox), which nothing else needs.
bench-plot: build
	@scripts/plot-search-time $(BUILD)/bench/loquarn-search-times docs/search-time.png

# build-windows/loQuarn.exe, and the download beside it: loQuarn-VERSION-windows-x64.zip.
windows:
	@scripts/install-deps windows
	@cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=Release -DLOQUARN_WERROR=$(WERROR) >/dev/null
	@cmake --build build-windows -j $(JOBS)

screenshots: build
	@$(BUILD)/tools/loquarn-screenshots $(CURDIR)/docs

clean:
	rm -rf $(BUILD) build-windows build-sanitize build-fuzz build-package
