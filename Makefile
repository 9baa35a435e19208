# Thin wrapper over CMake: make, make run, make test, make test-shuffle,
# make test-asan, make fuzz, make format, make tidy, make bench, make install,
# make deb. Each building target first checks that the machine has what it
# needs (tools/setup): missing Debian packages are installed, or the line
# that installs them is printed and make stops.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME  ?= 60
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SEED       ?= 0
# ON: compiler warnings stop the build (CI sets it; a build directory made
# with the other value is configured again).
KIPLEX_WERROR ?= OFF

.PHONY: all run test test-shuffle test-asan fuzz fuzz-ci format tidy bench install deb clean

# The build directory, configured when it is not yet or was configured with
# another KIPLEX_WERROR; CONFIGURE_TESTS also configures it again when it was
# configured without GoogleTest.
CMAKE_SETUP     = cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DKIPLEX_WERROR=$(KIPLEX_WERROR)
WERROR_AS_ASKED = grep -qx 'KIPLEX_WERROR:BOOL=$(KIPLEX_WERROR)' $(BUILD)/CMakeCache.txt 2>/dev/null
CONFIGURE       = $(WERROR_AS_ASKED) || $(CMAKE_SETUP)
CONFIGURE_TESTS = { grep -qx 'KIPLEX_TESTS:INTERNAL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null && \
                    $(WERROR_AS_ASKED); } || $(CMAKE_SETUP)
# What make install and make deb install.
INSTALLED = kiplex kiplex286 manpage

all:
	@tools/setup build
	@$(CONFIGURE_TESTS)
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it links. On a copy of the sample in the build
# directory, made when missing (remove it for a fresh one): the tracked
# examples/sample.bib is never edited.
run:
	@tools/setup run
	@$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target kiplex
	@[ -f $(BUILD)/sample.bib ] || cp examples/sample.bib $(BUILD)/sample.bib
	$(BUILD)/kiplex $(BUILD)/sample.bib

test:
	@tools/setup test
	@$(CONFIGURE_TESTS)
	cmake --build $(BUILD) -j $(JOBS)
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
test-asan:
	@tools/setup build
	@[ -f $(ASAN_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(ASAN_BUILD) -DKIPLEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKIPLEX_WERROR=$(KIPLEX_WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE e2e -E '^corpus[.]'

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

# PREFIX/bin/kiplex and kiplex286, PREFIX/share/kiplex/kiplex.cfg and
# kiplex286.cfg, the man pages and the guide, under DESTDIR when it is set.
install:
	@tools/setup run
	@$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# $(BUILD)/kiplex_VERSION_ARCH.deb, of what make install installs, in /usr.
deb:
	@tools/setup deb
	@$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
