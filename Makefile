# Thin wrapper over CMake: make, make run, make test, make test-shuffle,
# make test-asan, make fuzz, make format, make tidy, make bench, make install.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME  ?= 60
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SEED       ?= 0

.PHONY: all run test test-shuffle test-asan fuzz fuzz-ci format tidy bench install clean

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

# On a copy of the sample in the build directory, made when missing (remove
# it for a fresh one): the tracked examples/sample.bib is never edited.
run: all
	@[ -f $(BUILD)/sample.bib ] || cp examples/sample.bib $(BUILD)/sample.bib
	$(BUILD)/kiplex $(BUILD)/sample.bib

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Each test binary in one process, in shuffled order, three times over: a test
# that leans on state another one left behind fails here. SEED=N repeats the
# orders of a run (0 picks a seed from the clock; the seed is printed).
# The corpus tests run on what make test fetched and skip without it.
SHUFFLED = unit_tests screen_tests process_tests corpus_tests
test-shuffle: all
	@seed=$(SEED); [ $$seed -ne 0 ] || seed=$$(( $$(date +%s) % 99999 + 1 )); \
	cd $(BUILD) && for t in $(SHUFFLED); do \
	  echo "== $$t --gtest_shuffle --gtest_repeat=3 --gtest_random_seed=$$seed"; \
	  KIPLEX_SOURCE_DIR=$(CURDIR) KIPLEX_BUILD_DIR=$(abspath $(BUILD)) \
	  KIPLEX_CORPUS_DIR=$(abspath $(BUILD))/corpus \
	  ./$$t --gtest_shuffle --gtest_repeat=3 --gtest_random_seed=$$seed \
	    --gtest_brief=1 || exit 1; \
	done

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer, without
# the tmux tests and the corpus, which only repeat paths the others cover.
test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE e2e -E '^corpus[.]'

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DKIPLEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

# Every C++ file of the checkout into the style of .clang-format.
format:
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

# The checks of .clang-tidy over the program's sources (headers included).
tidy: all
	git ls-files -z -- 'src/*.cpp' | xargs -0 -n 4 -P $(JOBS) clang-tidy -p $(BUILD) --quiet

# The libFuzzer targets of fuzz/ (clang), FUZZ_TIME seconds each, in their
# own build directory; a finding fails. fuzz-ci is the one-minute run of CI.
fuzz:
	bash fuzz/run $(FUZZ_BUILD) $(FUZZ_TIME)

fuzz-ci:
	bash fuzz/run $(FUZZ_BUILD) 60

bench: all
	bash bench/run.sh $(BUILD)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
