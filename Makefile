# Two entry points for people and CI:
#   make run   builds Snipvera.exe and starts it under Wine
#   make test  builds everything and runs every test under Wine
BUILD ?= build
JOBS ?= $(shell nproc)
CTEST_ARGS ?=

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@if [ "$$(id -u)" = 0 ]; then bash tools/setup-host.sh; \
	 else sudo -n bash tools/setup-host.sh || echo "setup: not root; assuming the packages are installed"; fi

configure: setup
	@deps=$$(bash tools/build-deps.sh) && \
	cmake -S . -B $(BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake \
	  -DSNIPVERA_DEPS_PREFIX=$$deps >$(BUILD).configure.log 2>&1 || { cat $(BUILD).configure.log; exit 1; }

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash tools/run-local.sh $(BUILD)

test: build
	bash tools/with-wine.sh $(BUILD) ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure $(CTEST_ARGS)

clean:
	rm -rf $(BUILD) $(BUILD).configure.log

bench: build
	python3 bench/imaging_bench.py $(BUILD)
