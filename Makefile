# The README's commands. Each sets the machine up, configures and builds first.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
FUZZ_TIME ?= 60

.PHONY: setup build test demo asan fuzz clean

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash scripts/demo $(BUILD)

# The sanitizer tree, built with clang: AddressSanitizer, UndefinedBehaviorSanitizer and the libFuzzer
# targets. Line tables only: enough for the sanitizers' reports, and much cheaper than full debug info.
asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" \
	  -DZYK_SANITIZE=ON -DZYK_BENCH=OFF -DZYK_FUZZ=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Every fuzz target for FUZZ_TIME seconds from its seeds (scripts/fuzz).
fuzz: asan
	FUZZ_TIME=$(FUZZ_TIME) bash scripts/fuzz $(ASAN_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
