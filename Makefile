# Thin driver over CMake. `make run` and `make test` do all set-up on a fresh machine.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all deps build build-asan run test test-normal test-asan bench clean

all: build

deps:
	@sh tools/install-deps.sh

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS)

build-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDOVEK_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)

run: build
	build/bin/drawlet $(ARGS)

test-normal: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

test: test-normal test-asan

bench: build
	@sh bench/run.sh

clean:
	rm -rf build build-asan
