# make run    installs what the program needs, builds only the program and starts it (English build)
# make test   installs what is missing, builds the English and French builds, runs the tests
# make bench  runs the backup benchmark (bench/); BENCH_ARGS="--repeat 5 --million" for more
# make deb    builds the Debian package of both languages (build/deb/pelkano_<version>_<arch>.deb)
# make test-asan  the tests under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan, build/asan-fr)
# make test-tsan  the engine's and the runner's tests under ThreadSanitizer (build/tsan)
# make fuzz       builds the parameter-file fuzzer with clang and runs it FUZZ_SECONDS (build/fuzz)
# make killloop   kills parameter-file saves, backup runs and restores at random moments (tests/killloop)
# make realtree   backs up copies of large real trees of the machine and compares them (tests/realtree)
# make realdisks  backs up a real tree onto ext4, xfs, exFAT, NTFS and a kernel vfat (in user-mode
#                 Linux), and onto disks that fail mid-run; as root, with loop devices (tests/realdisks)
# make lint   checks the layers' includes, the formatting and the clang-tidy set
# STRICT=ON (make build, build-fr, test): the stricter warnings, as errors (CI's builds)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
STRICT ?= OFF

.PHONY: deps build build-fr run test bench deb format test-asan test-tsan fuzz killloop realtree realdisks lint check-format tidy

deps:
	@tools/install-deps.sh test

# The English build's package test carries the French build's programs too.
build: deps
	cmake -S . -B build/en -G Ninja -DPELKANO_LANGUAGE=1 -DBUILD_TESTING=ON -DPELKANO_BENCH=ON -DPELKANO_STRICT=$(STRICT) \
	  -DPELKANO_FRENCH_BUILD=$(CURDIR)/build/fr
	cmake --build build/en -j $(JOBS)

build-fr: deps
	cmake -S . -B build/fr -G Ninja -DPELKANO_LANGUAGE=0 -DBUILD_TESTING=ON -DPELKANO_STRICT=$(STRICT)
	cmake --build build/fr -j $(JOBS)

# Only the program: a first configure leaves the tests and the benchmark out (a later
# make test or make bench brings them in), and only the program's target is built.
RUN_FIRST_CONFIG = $(if $(wildcard build/en/CMakeCache.txt),,-DBUILD_TESTING=OFF -DPELKANO_BENCH=OFF)
run:
	@tools/install-deps.sh program
	cmake -S . -B build/en -G Ninja -DPELKANO_LANGUAGE=1 $(RUN_FIRST_CONFIG)
	cmake --build build/en -j $(JOBS) --target pelkano
	build/en/pelkano

# Every test on the English build; the language-dependent tests (suites whose name
# holds "Lang") on the French build too.
test: build build-fr
	cd build/en && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure
	cd build/fr && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure -R Lang

bench:
	@tools/install-deps.sh bench
	cmake -S . -B build/en -G Ninja -DPELKANO_LANGUAGE=1 -DPELKANO_BENCH=ON
	cmake --build build/en -j $(JOBS) --target pelkano pelkano_bench
	bench/run.sh build/en $(BENCH_ARGS)

# The package, from build folders of its own without the tests: the French programs are
# built first (build/deb-fr), then the English build packs them beside its own.
deb:
	@tools/install-deps.sh deb
	cmake -S . -B build/deb-fr -G Ninja -DPELKANO_LANGUAGE=0 -DBUILD_TESTING=OFF -DPELKANO_BENCH=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build build/deb-fr -j $(JOBS) --target pelkano pelkano-run
	cmake -S . -B build/deb -G Ninja -DPELKANO_LANGUAGE=1 -DBUILD_TESTING=OFF -DPELKANO_BENCH=OFF -DCMAKE_BUILD_TYPE=Release \
	  -DPELKANO_FRENCH_BUILD=$(CURDIR)/build/deb-fr
	cmake --build build/deb -j $(JOBS)
	cd build/deb && cpack

killloop: build
	tests/killloop/run.sh build/en

# As root, then (when root) as the ordinary user nobody, who must reach the build folder;
# both runs are made, and either failing fails the target.
realtree: build
	@status=0; tests/realtree/run.sh build/en || status=1; \
	if [ "$$(id -u)" = 0 ]; then \
	  if runuser -u nobody -- test -x build/en/pelkano-run; then \
	    echo "== as the user nobody"; runuser -u nobody -- tests/realtree/run.sh build/en || status=1; \
	  else echo "realtree: the user nobody cannot reach build/en/pelkano-run"; status=1; fi; \
	fi; exit $$status

# As root: loop devices, FUSE and user-mode Linux; each disk's figures, and every failure.
realdisks: build
	@tools/install-deps.sh realdisks
	tests/realdisks/run.sh build/en

# The English tests in a sanitized build of their own, and the French build's Lang suites in
# another; leaks count as failures.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-asan: deps
	cmake -S . -B build/asan -G Ninja -DPELKANO_LANGUAGE=1 -DPELKANO_SANITIZE=ON -DBUILD_TESTING=ON -DPELKANO_BENCH=OFF
	cmake --build build/asan -j $(JOBS)
	cd build/asan && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure
	cmake -S . -B build/asan-fr -G Ninja -DPELKANO_LANGUAGE=0 -DPELKANO_SANITIZE=ON -DBUILD_TESTING=ON -DPELKANO_BENCH=OFF
	cmake --build build/asan-fr -j $(JOBS)
	cd build/asan-fr && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure -R Lang

# The engine's and the runner's tests (their labels) in a build under ThreadSanitizer; a
# report ends the process that makes it, and so fails its test (pelkano-run's too, which
# the runner's tests start). The death tests start the test program anew (threadsafe
# style), which the sanitizer follows. Left out: the tests that start a helper process
# with QProcess and then run copies in their own process. QProcess clones with CLONE_VM
# and CLONE_VFORK, so the child runs the sanitizer's hooks in the test's memory before it
# execs, and the sanitizer no longer sees the test thread's locks afterwards: every copy
# handed to a pool thread after that reads as a race (a program that only starts `true`
# and then hands a pointer over under a mutex shows the same). The notification tests run
# their own notification service on Qt D-Bus's connection thread, whose calls cross threads
# inside Qt's uninstrumented event queue only. The signals sent to a sanitized pelkano-run
# while it sleeps between two looks at the program folder's lock are not always handed to
# its handler within the test's 20 s (so before the run object too).
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
TSAN_LEFT_OUT = PelkanoNotifyLang\.|DiskGoneRealTest\.|NameDisksTest\.OnExfat|OwnersTest\.AFatDiskThroughFuse|PelkanoRunLang\.SignalsEndTheWaitWithTheirOwnCode$$|FailReasonTest\.(EveryFailureOfARunKeepsItsReason|RetryPassSavesWhatNowCopiesAndKeepsTheOthersWithTheirNewReason)$$|HostTreeTest\.(CopyTemporariesOfProcessesNoLongerAliveAreRemoved|OnlyTheVeryFileThatWasCopiedLosesItsArchiveAttribute)$$
test-tsan: deps
	cmake -S . -B build/tsan -G Ninja -DPELKANO_LANGUAGE=1 -DPELKANO_TSAN=ON -DBUILD_TESTING=ON -DPELKANO_BENCH=OFF
	cmake --build build/tsan -j $(JOBS) --target pelkano_engine_tests pelkano_runner_tests pelkano-run
	cd build/tsan && $(TSAN_ENV) QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure \
	  -L '^(engine|runner)$$' -E '$(TSAN_LEFT_OUT)'

# New inputs the fuzzer finds go to build/fuzz/corpus; the seeds of tests/fixtures/fuzz-par
# are only read. A fault leaves its input as build/fuzz/crash-*.
fuzz:
	@tools/install-deps.sh fuzz
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPELKANO_FUZZ=ON -DBUILD_TESTING=OFF -DPELKANO_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target pelkano_parfile_fuzz
	mkdir -p build/fuzz/corpus
	cd build/fuzz && tests/fuzz/pelkano_parfile_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 \
	  -dict=$(CURDIR)/tests/fuzz/par.dict \
	  corpus $(CURDIR)/tests/fixtures/fuzz-par

SOURCES = $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp')

format:
	clang-format -i $(SOURCES)

# The checks CI makes besides the tests: the layers' includes, the formatting and the
# clang-tidy set of .clang-tidy on the program's sources (through the English build's
# compile commands).
lint:
	tools/check-layers.sh
	$(MAKE) --no-print-directory check-format tidy

check-format:
	@tools/install-deps.sh lint
	clang-format --dry-run --Werror $(SOURCES)

tidy:
	@tools/install-deps.sh lint
	cmake -S . -B build/en -G Ninja -DPELKANO_LANGUAGE=1 -DBUILD_TESTING=ON -DPELKANO_BENCH=ON -DPELKANO_STRICT=$(STRICT)
	run-clang-tidy -p build/en -j $(JOBS) -quiet "$(CURDIR)/src/"
