# Thin wrapper over CMake. `make run` and `make test` install what they need first.
BUILD ?= build
WERROR ?= OFF
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOQUARN_WERROR=$(WERROR)
# New build trees use Ninja: fast, and one short line of progress. A tree keeps the
# generator it was made with.
CMAKE_GENERATOR ?= Ninja
export CMAKE_GENERATOR

.PHONY: all deps configure configured build run package test test-long test-sanitize fuzz bench bench-plot screenshots windows clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# A tree that has a build system runs CMake again by itself when a CMakeLists.txt changes:
# only a new one is configured here. make configure applies new CMAKE_FLAGS to an old one.
configured: deps
	@$(if $(wildcard $(BUILD)/build.ninja $(BUILD)/Makefile),:,cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null)

# The program, and with it all that cmake --install copies: the tests and benchmarks are
# left for make test.
run: configured
	@cmake --build $(BUILD) -j $(JOBS) --target loQuarn
	@cd res && $(abspath $(BUILD))/loQuarn

# The Debian package, from its own release tree without the tests. CPack gives the
# package's members the modes the umask leaves, so it packs under Debian's.
package: deps
	@cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
		-DLOQUARN_WERROR=$(WERROR) >/dev/null
	@cmake --build build-package -j $(JOBS)
	@cd build-package && umask 022 && cpack -G DEB

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE long

# The whole suite again under AddressSanitizer (with leak checking) and UBSan, in its own tree.
test-sanitize: deps
	@cmake -S . -B build-sanitize $(CMAKE_FLAGS) -DLOQUARN_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
		UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE long

# libFuzzer targets built with clang in build-fuzz, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 20
fuzz: deps
	@scripts/fuzz $(FUZZ_SECONDS)

test-long: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L long

bench: build
	@$(BUILD)/bench/loquarn-bench

# Needs gnuplot (Debian: gnuplot-nox), which nothing else needs.
bench-plot: build
	@scripts/plot-search-time $(BUILD)/bench/loquarn-search-times docs/search-time.png

windows: deps
	@cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=Release -DLOQUARN_WERROR=$(WERROR) >/dev/null
	@cmake --build build-windows -j $(JOBS)

screenshots: build
	@$(BUILD)/tools/loquarn-screenshots $(CURDIR)/docs

clean:
	rm -rf $(BUILD) build-windows build-sanitize build-fuzz build-package
