# The README's commands. Each sets the machine up, configures and builds first.
# test-arm32 is the target platform's extra: the 32-bit ARM cross build, its tests under qemu-user.
# test-win64 is the host PC's edition: the Windows x64 cross build (MinGW-w64), its tests under Wine.
BUILD ?= build
ASAN_BUILD ?= build-asan
ARM32_BUILD ?= build-arm32
JOBS ?= $(shell nproc)
FUZZ_TIME ?= 60
# Under emulation the longest cases (label "long") are left out; ARM32_CTEST_ARGS= runs them all.
ARM32_CTEST_ARGS ?= -LE long
WIN64_BUILD ?= build-win64
WIN64_CTEST_ARGS ?= -LE long
WINE_DIR ?= /usr/lib/wine
# WERROR=ON makes every compiler warning an error in each tree (CI sets it: warnings stay at none on
# every target); off by default, so that a newer compiler's new warning does not stop a local build.
WERROR ?= OFF

.PHONY: setup build test demo asan fuzz clean setup-arm32 build-arm32 test-arm32 setup-win64 build-win64 \
        test-win64

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash scripts/demo $(BUILD)

# The sanitizer tree, built with clang: AddressSanitizer, UndefinedBehaviorSanitizer and the libFuzzer
# targets. Line tables only: enough for the sanitizers' reports, and much cheaper than full debug info.
# -O1 as the sanitizers advise: unoptimised code made the suite's heavy cases several times slower.
asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
	  -DZYK_SANITIZE=ON -DZYK_BENCH=OFF -DZYK_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Every fuzz target for FUZZ_TIME seconds from its seeds (scripts/fuzz).
fuzz: asan
	FUZZ_TIME=$(FUZZ_TIME) bash scripts/fuzz $(ASAN_BUILD)

setup-arm32:
	bash scripts/setup --arm32

build-arm32: setup-arm32
	cmake -S . -B $(ARM32_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-armhf.cmake -DZYK_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)
	cmake --build $(ARM32_BUILD) -j $(JOBS)

test-arm32: build-arm32
	ctest --test-dir $(ARM32_BUILD) --output-on-failure -j $(JOBS) $(ARM32_CTEST_ARGS)

setup-win64:
	bash scripts/setup --win64

# Wine keeps its own prefix in the tree, quiet; the build runs the test programs too (test discovery).
build-win64 test-win64: export WINEPREFIX = $(CURDIR)/$(WIN64_BUILD)/wine
build-win64 test-win64: export WINEDEBUG = -all
build-win64: setup-win64
	cmake -S . -B $(WIN64_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-win64.cmake -DZYK_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)
	cmake --build $(WIN64_BUILD) -j $(JOBS)
	cmake --install $(WIN64_BUILD)

# Wine's session (its server and the services it starts) comes up before the tests and stays a minute
# after the last: brought up by a test, the services would hold that test's output open, and ctest would
# wait for them until the run ends.
# Windows without a display: Wine's null driver (the manager's dialog tests make real windows). The
# session the build's test discovery started read the driver before it was set: it is restarted.
test-win64: build-win64
	$(WINE_DIR)/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
	$(WINE_DIR)/wineserver -k 2>/dev/null || true
	$(WINE_DIR)/wineserver -w 2>/dev/null || true
	$(WINE_DIR)/wineserver -p 60 2>/dev/null || true
	$(WINE_DIR)/wine64 wineboot </dev/null >/dev/null 2>&1
	ctest --test-dir $(WIN64_BUILD) --output-on-failure -j $(JOBS) $(WIN64_CTEST_ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(ARM32_BUILD) $(WIN64_BUILD)
