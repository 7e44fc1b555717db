# Corvala: `make test` and `make demo` do all the set-up a fresh Debian machine needs.

BUILD      ?= build
JOBS       ?= $(shell nproc)
BUILD_TYPE ?= Release
PLUGIN      = $(BUILD)/Corvala_artefacts/$(BUILD_TYPE)/VST/Corvala.so
HOST        = $(BUILD)/corvala-host

# The demo and the tests reach no server unless one is named: an empty address means no network at all.
CORVALA_SERVER_URL ?=
export CORVALA_SERVER_URL

PACKAGES = build-essential cmake pkg-config ccache juce-modules-source fst-dev libfftw3-dev libgtest-dev \
           libbenchmark-dev libwebkit2gtk-4.0-dev libgtk-3-dev libcurl4-gnutls-dev xvfb xauth \
           fonts-dejavu-core python3 zip unzip sox clang libclang-rt-14-dev dpf-plugins-vst \
           fluidsynth fluid-soundfont-gm libebur128-dev xdotool libxtst-dev imagemagick openssl

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test demo sanitize sanitize-ui tsan tsan-processor fuzz bench peer-bench clean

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

# Widget and editor tests need a display: without one, the whole run gets a virtual X server. By default an X
# server resets whenever its last client leaves, and drops a connection that arrives during the reset; test programs
# come and go all the time, so the server must not reset.
XVFB = xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"

# Every ctest run here fails when it selects no test: ctest itself passes on an empty selection, so a renamed test
# or a label that went away would drop out of a run without a word. A selection of alternatives ("a|b|c") still
# selects something when one of them has gone, so the runs that select by alternatives first check each one on its
# own: $(call each_selects,-L or -R,ALTERNATIVES,OTHER SELECTION OPTIONS), run in the build folder (ctest -N lists the
# tests it would run, and always passes).
CTEST = ctest --output-on-failure --no-tests=error -j$(JOBS)
each_selects = for s in $(subst |, ,$(2)); do ctest -N $(1) "$$s" $(3) | grep -q '^Total Tests: [1-9]' \
    || { echo "ctest $(1) $$s selects no test" >&2; exit 1; }; done

test: build
	cd $(BUILD) && if [ -n "$${DISPLAY:-}" ]; then $(CTEST); else $(XVFB) $(CTEST); fi

# The engine's sanitizer builds keep their assertions but are lightly optimised: its tuning and sound tables render
# long stretches of audio, which unoptimised instrumented code takes minutes over.
ENGINE_CHECK_FLAGS = -g -O1

# The sound and level checks of the shipped piano models, cabinets and programs (the processor's, and the host
# suite's first chord after a switch-on and its offline walk through every pair of factory programs): long
# single-threaded renders, which the sanitizer builds leave out.
LONG_SOUND_CHECKS = PianoModelSound|ModelTouch|ShippedLevels|SwitchOnChord|ProgramChangeGlide.EveryPair

# The engine alone under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(ENGINE_CHECK_FLAGS)" -DCORVALA_ENGINE_ONLY=ON \
	    -DCORVALA_SANITIZE=ON -DCORVALA_BENCH=OFF
	cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && $(CTEST) -L engine

# The plug-in's shared code under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its own, lightly
# optimised as the engine's (its window tests open and paint the editor many times): the widget kit, the UI builder
# and the editor, the processor (programs, state, render path, the processor's threads) and the online code (the
# transfers and their workers, the archive unpacking). The framework's checks are kept there, and a test fails on any
# of them. Leak reports are off: the desktop libraries the framework loads keep their caches to the end.
# The real-time proof (realtime_tests, label processor) runs here too: under a sanitizer, which owns malloc and the
# locking functions, it counts the C++ allocations only (its host-thread test skips), as under ThreadSanitizer.
# Left out by name: the sound and level checks of the shipped models, cabinets and programs, single-threaded renders
# of the engine (whose code `make sanitize` checks) that take 20 to 90 s each here, 7 minutes of processor time.
SANITIZE_UI_LABELS = widgets|ui|editor|processor|online
SANITIZE_UI_LEFT_OUT = $(LONG_SOUND_CHECKS)
SANITIZE_UI_CTEST = $(CTEST) -L "$(SANITIZE_UI_LABELS)" -E "$(SANITIZE_UI_LEFT_OUT)"

sanitize-ui: deps
	cmake -S . -B $(BUILD)-asan-ui -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(ENGINE_CHECK_FLAGS)" -DCORVALA_SANITIZE=ON \
	    -DCORVALA_BENCH=OFF
	cmake --build $(BUILD)-asan-ui -j$(JOBS) --target memory-checked-programs
	cd $(BUILD)-asan-ui && export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1; \
	    $(call each_selects,-L,$(SANITIZE_UI_LABELS),-E "$(SANITIZE_UI_LEFT_OUT)") && \
	    if [ -n "$${DISPLAY:-}" ]; then $(SANITIZE_UI_CTEST); else $(XVFB) $(SANITIZE_UI_CTEST); fi

# The engine's threaded tests under ThreadSanitizer.
tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(ENGINE_CHECK_FLAGS)" -DCORVALA_ENGINE_ONLY=ON \
	    -DCORVALA_TSAN=ON -DCORVALA_BENCH=OFF
	cmake --build $(BUILD)-tsan -j$(JOBS)
	cd $(BUILD)-tsan && $(CTEST) -L engine

# The data-file loader and the render behind it under libFuzzer, for a bounded time (FUZZ_SECONDS).
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=Debug -DCORVALA_ENGINE_ONLY=ON -DCORVALA_FUZZ=ON -DCORVALA_BENCH=OFF \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVALA_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(BUILD)-fuzz -j$(JOBS) --target load_and_render_fuzz fuzz_seed_corpus notification_feed_fuzz
	cd $(BUILD)-fuzz && $(CTEST) -L fuzz

# The whole plug-in under ThreadSanitizer: a full build of its own, running the engine's threaded tests, the processor's
# tests (the threaded stress test and the real-time proof among them; the long sound checks stay out, as under the
# address checker) and the host tests, which drive the built plug-in through the test host as a real host would. The
# online code's threads run under the address checker only (`make sanitize-ui`). Lightly optimised: it compiles the
# whole framework, and instrumented code at -O1 still runs the host tests' renders in reasonable time.
# Reports from inside the framework itself are listed in tests/tsan.supp.
# Of the engine's tests, the ones that run threads (they name them: "Thread", "Stress", "HeldOff"; each name must
# still select a test) run here; all of them run under the address checker in `make sanitize`.
TSAN_ENGINE_NAMES = Thread|Stress|HeldOff
TSAN_LABELS = processor|host
TSAN_ENGINE_CTEST = $(CTEST) -L engine -R "$(TSAN_ENGINE_NAMES)"
TSAN_PROCESSOR_CTEST = $(CTEST) -L "$(TSAN_LABELS)" -E "$(LONG_SOUND_CHECKS)"

tsan-processor: deps
	cmake -S . -B $(BUILD)-tsan-processor -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
	    -DCORVALA_TSAN=ON -DCORVALA_BENCH=OFF
	cmake --build $(BUILD)-tsan-processor -j$(JOBS) --target thread-checked-programs
	cd $(BUILD)-tsan-processor && export TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp"; \
	    $(call each_selects,-R,$(TSAN_ENGINE_NAMES),-L engine) && \
	    $(call each_selects,-L,$(TSAN_LABELS),-E "$(LONG_SOUND_CHECKS)") && \
	    $(TSAN_ENGINE_CTEST) && \
	    if [ -n "$${DISPLAY:-}" ]; then $(TSAN_PROCESSOR_CTEST); else $(XVFB) $(TSAN_PROCESSOR_CTEST); fi

bench: build
	@set -e; for b in $(BUILD)/*_bench; do if [ -x "$$b" ] && [ "$$(basename $$b)" != editor_bench ]; then "$$b"; fi; done
	xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" $(BUILD)/editor_bench
	xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bench/interface_waits.sh $(BUILD)

# The demo installs what a finished download and a plug-in install would leave behind, then plays our own
# piece through the installed plug-in once per piano model and once through the effects. Each installed file is
# written beside its place and renamed over it, so a host that has the old plug-in or models loaded keeps them.
USER_DATA   = $(HOME)/.config/Orvanta/Corvala
DATA_ZIP    = $(BUILD)/data/CorvalaData.zip
DEMO        = $(BUILD)/demo
DEMO_DRY    = --param 15=0 --param 19=0 --param 24=0 --param 26=0 --param 27=0 --param 31=0.15
DEMO_FX     = --param 0=0.55 --param 1=0.5 --param 15=1 --param 17=0.35 --param 18=0.45 --param 19=1 --param 20=0.25 \
              --param 21=0.25 --param 24=0.2 --param 25=0.25 --param 26=0.35 --param 27=0.22 --param 28=0.45 \
              --param 31=0.45 --param 32=0.6

demo: build
	mkdir -p $(USER_DATA) $(HOME)/.vst $(DEMO)
	tools/install_by_rename.sh unzip $(DATA_ZIP) $(USER_DATA)
	tools/install_by_rename.sh file $(PLUGIN) $(HOME)/.vst/Corvala.so
	$(HOST) info $(HOME)/.vst/Corvala.so
	@echo "editor screenshots:"
	xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" tools/demo/editor_screenshots.sh $(HOST) $(HOME)/.vst/Corvala.so $(DEMO)
	python3 tools/midi/make_midi.py demo $(DEMO)/demo.mid
	@set -e; for model in mellow:0 bright:0.5 dark:1; do \
	    name=$${model%%:*}; value=$${model#*:}; \
	    $(HOST) render $(HOME)/.vst/Corvala.so --midi $(DEMO)/demo.mid --out $(DEMO)/corvala-$$name.wav --offline \
	        --tail 4 --param 1=$$value $(DEMO_DRY); \
	done
	$(HOST) render $(HOME)/.vst/Corvala.so --midi $(DEMO)/demo.mid --out $(DEMO)/corvala-effects.wav --offline --tail 4 $(DEMO_FX)
	@set -e; for wav in $(DEMO)/corvala-*.wav; do \
	    sox "$$wav" -n remix 1 spectrogram -x 1600 -y 513 -z 90 -t "$$(basename $$wav .wav)" -o "$${wav%.wav}.png"; \
	done
	@# The editor's pages as pictures, built from the embedded UI description (they need a display).
	@if [ -n "$${DISPLAY:-}" ]; then $(BUILD)/corvala-ui-shots $(DEMO); else $(XVFB) $(BUILD)/corvala-ui-shots $(DEMO); fi
	@echo "demo files:"; for f in $(DEMO)/corvala-*.wav $(DEMO)/corvala-*.png $(DEMO)/ui-*.png; do echo "  $$f"; done

# Corvala against FluidSynth on the same dense passage (run after `make demo`, which installs the data files).
peer-bench: build
	bench/peer_benchmark.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-asan-ui $(BUILD)-tsan $(BUILD)-fuzz $(BUILD)-tsan-processor
