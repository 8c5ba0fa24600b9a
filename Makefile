# make run    installs what is missing, builds and starts Pelkano (English build)
# make test   installs what is missing, builds the English and French builds, runs the tests
# make bench  runs the backup benchmark (bench/)
JOBS ?= $(shell nproc)

.PHONY: deps build build-fr run test bench format

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B build/en -G Ninja -DPELKANO_LANGUAGE=1
	cmake --build build/en -j $(JOBS)

build-fr: deps
	cmake -S . -B build/fr -G Ninja -DPELKANO_LANGUAGE=0
	cmake --build build/fr -j $(JOBS)

run: build
	build/en/pelkano

# Every test on the English build; the language-dependent tests (suites whose name
# holds "Lang") on the French build too.
test: build build-fr
	cd build/en && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure
	cd build/fr && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure -R Lang

bench: build
	bench/run.sh build/en

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp')
