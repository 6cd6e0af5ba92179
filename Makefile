# The two everyday commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
ARGS ?=
# Extra ctest arguments, e.g. CTEST_ARGS="-R TextureCache".
CTEST_ARGS ?=

.PHONY: run test layering test-threads bench bench-instructions fuzz deps configure build clean

deps:
	@bash tools/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DTOVIK_SANITIZE="$(SANITIZE)" $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/vantrel $(ARGS)

# Each engine module's library and headers built against that module's own include root, which
# holds only the modules below it: an include that points up the module graph fails here.
layering: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tovik_layering

test: build layering
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_ARGS)

# The tests that start threads (label "threads", tests/ThreadTests.cmake) under ThreadSanitizer:
# only the test programs that hold them (and what those run) are built.
test-threads:
	@$(MAKE) --no-print-directory configure BUILD=build-tsan BUILD_TYPE=Debug SANITIZE=thread
	@cmake --build build-tsan -j $(JOBS) --target thread_test_programs
	@cd build-tsan && TSAN_OPTIONS="$$TSAN_OPTIONS:suppressions=$(CURDIR)/tools/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -L threads --no-tests=error

# libFuzzer targets, built with clang. Run one with: build-fuzz/fuzz/fuzz_<name> -max_total_time=600
# (add -dict=fuzz/dictionaries/<name>.dict when the target has a dictionary)
fuzz: deps
	@if [ ! -f build-fuzz/build.ninja ]; then \
	  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTOVIK_SANITIZE=address,undefined -DTOVIK_BUILD_FUZZERS=ON -DTOVIK_BUILD_BENCH=OFF; \
	fi
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers

bench: build
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b $(BENCH_ARGS) || exit 1; done

# Instructions per moving sprite of the engine's own code against the plain loop (callgrind).
bench-instructions: build
	@cmake --build $(BUILD) --target bench_storm -j $(JOBS)
	@bash tools/bench_instructions.sh $(BUILD)

clean:
	rm -rf $(BUILD)
