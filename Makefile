# Corvala: `make test` and `make demo` do all the set-up a fresh Debian machine needs.

BUILD      ?= build
JOBS       ?= $(shell nproc)
BUILD_TYPE ?= Release
PLUGIN      = $(BUILD)/Corvala_artefacts/$(BUILD_TYPE)/VST/Corvala.so
HOST        = $(BUILD)/corvala-host

PACKAGES = build-essential cmake pkg-config ccache juce-modules-source fst-dev libfftw3-dev libgtest-dev \
           libbenchmark-dev libwebkit2gtk-4.0-dev libgtk-3-dev libflac-dev libvorbis-dev xvfb xauth \
           fonts-dejavu-core python3 zip unzip sox clang libclang-rt-14-dev dpf-plugins-vst

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test demo sanitize tsan tsan-processor bench clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "installing:" $$missing; \
	    $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Widget and editor tests need a display: without one, the whole run gets a virtual X server.
test: build
	cd $(BUILD) && if [ -n "$${DISPLAY:-}" ]; then ctest --output-on-failure -j$(JOBS); \
	    else xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j$(JOBS); fi

# The engine alone under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DCORVALA_ENGINE_ONLY=ON -DCORVALA_SANITIZE=ON -DCORVALA_BENCH=OFF
	cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j$(JOBS) -L engine

# The engine's threaded tests under ThreadSanitizer.
tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DCORVALA_ENGINE_ONLY=ON -DCORVALA_TSAN=ON -DCORVALA_BENCH=OFF
	cmake --build $(BUILD)-tsan -j$(JOBS)
	cd $(BUILD)-tsan && ctest --output-on-failure -j$(JOBS) -L engine

# The processor's threaded stress test under ThreadSanitizer: a full build of its own, only that test run.
# Reports from inside the framework itself are listed in tests/tsan.supp.
tsan-processor: deps
	cmake -S . -B $(BUILD)-tsan-processor -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALA_TSAN=ON -DCORVALA_BENCH=OFF
	cmake --build $(BUILD)-tsan-processor -j$(JOBS) --target processor_tests
	cd $(BUILD)-tsan-processor && export TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp"; \
	    if [ -n "$${DISPLAY:-}" ]; then ./processor_tests --gtest_filter='ProcessorStress.*'; \
	    else xvfb-run -a ./processor_tests --gtest_filter='ProcessorStress.*'; fi

bench: build
	@for b in $(BUILD)/*_bench; do [ -x "$$b" ] && "$$b"; done; true

demo: build
	mkdir -p $(HOME)/.vst
	cp $(PLUGIN) $(HOME)/.vst/Corvala.so
	$(HOST) info $(HOME)/.vst/Corvala.so

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-tsan-processor
