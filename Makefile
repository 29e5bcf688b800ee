# The two commands of the README. Both set the machine up, configure and build first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build test demo clean

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD) build-asan
