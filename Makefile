# Two entry points for people and CI:
#   make run   builds Snipvera.exe and starts it under Wine
#   make test  builds everything and runs every test under Wine
#   make screenshots  saves pictures of the windows to build/screenshots
#   make bench / make fuzz  benchmarks and the fuzz run (README.md), by hand
BUILD ?= build
JOBS ?= $(shell nproc)
CTEST_ARGS ?=
FUZZ_ARGS ?=

.PHONY: all setup configure build run test bench fuzz screenshots clean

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

# Pictures of the library's windows (96 and 144 DPI) in $(BUILD)/screenshots.
screenshots: build
	rm -rf $(BUILD)/screenshots
	bash tools/with-wine.sh $(BUILD) wine $(BUILD)/bin/snipvera_screenshots.exe \
	  "Z:$(CURDIR)/$(BUILD)/screenshots" "Z:$(CURDIR)/skin"
	for f in $(BUILD)/screenshots/*.bmp; do convert "$$f" "$${f%.bmp}.png" && rm "$$f"; done
	@echo "screenshots: $(CURDIR)/$(BUILD)/screenshots"

clean:
	rm -rf $(BUILD) $(BUILD).configure.log

# The benchmarks in turn (bench/run_benchmarks.py); the last line lists every
# target missed.
bench: build
	/usr/bin/python3 bench/run_benchmarks.py $(BUILD)

# Damaged inputs for every parser of outside input; failing inputs are saved
# under $(BUILD)/fuzz/<target>. FUZZ_ARGS="--target zip --count 1000" and
# the like narrow a run.
fuzz: build
	bash tools/with-wine.sh $(BUILD) wine $(BUILD)/bin/snipvera_fuzz.exe $(FUZZ_ARGS)
