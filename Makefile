# The two commands of the README. Both set the machine up, configure and build first.
# test-arm32 is the target platform's extra: the 32-bit ARM cross build, its tests under qemu-user.
BUILD ?= build
ARM32_BUILD ?= build-arm32
JOBS ?= $(shell nproc)
# Under emulation the longest cases (label "long") are left out; ARM32_CTEST_ARGS= runs them all.
ARM32_CTEST_ARGS ?= -LE long

.PHONY: setup build test demo clean setup-arm32 build-arm32 test-arm32

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash scripts/demo $(BUILD)

setup-arm32:
	bash scripts/setup --arm32

build-arm32: setup-arm32
	cmake -S . -B $(ARM32_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-armhf.cmake -DZYK_BENCH=OFF
	cmake --build $(ARM32_BUILD) -j $(JOBS)

test-arm32: build-arm32
	ctest --test-dir $(ARM32_BUILD) --output-on-failure -j $(JOBS) $(ARM32_CTEST_ARGS)

clean:
	rm -rf $(BUILD) build-asan $(ARM32_BUILD)
