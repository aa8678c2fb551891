# BRENDAX: `make run` builds and starts the program in line mode in ./work;
# `make test` builds and runs every test. Both first install what a fresh
# Debian machine lacks.
BUILD   ?= build
JOBS    ?= $(shell nproc)
# Tests at once (default: JOBS). Most of the suite's time is spent waiting
# on the programs the tests start (strace, a display, a killed run's
# restart), so CI runs twice as many tests as it has cores.
TEST_JOBS ?= $(JOBS)
# More cmake options for the first configure (CI: -DBRX_WERROR=ON).
CMAKE_ARGS ?=
# The benchmark programs `make bench` runs (a glob under $(BUILD)/bench) and
# the arguments each is given: BENCH=bench_ansys
# BENCH_ARGS=--benchmark_filter=Grid runs one program's grid benchmarks.
BENCH      ?= bench_*
BENCH_ARGS ?=
PACKAGES = cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libgtk-3-dev
# The viewers the tests open the plot files with, and the tools of the
# window and printing tests (a display server of their own, a window
# manager and the window properties it keeps, keys and the clipboard, PDF
# pages as pictures, the lp command) and of the fault tests (strace injects
# errors and kills at system calls); a test whose tool is missing skips
# with a notice.
VIEWERS  = ghostscript hp2xx imagemagick libreoffice-impress xvfb openbox x11-utils xdotool xclip poppler-utils \
           cups-client strace
SUDO    := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps test-deps configure build run test bench clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

test-deps:
	@missing=""; for p in $(VIEWERS); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  { $(SUDO) apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; } || \
	  echo "VIEWERS NOT INSTALLED:$$missing (their tests are skipped)"; \
	fi

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p work
	cd work && ../$(BUILD)/app/brendax -L $(ARGS)

test: build test-deps
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(TEST_JOBS)

bench: build
	@for b in $(BUILD)/bench/$(BENCH); do [ -x "$$b" ] && "$$b" $(BENCH_ARGS); done

clean:
	rm -rf $(BUILD)
