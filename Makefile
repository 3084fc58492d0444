# The two commands: `make run` and `make test`. Both install missing system packages first.
BUILD ?= build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all deps run test test-unit test-gl bench fuzz font clean

all: run

deps:
	@bash scripts/install-deps.sh

$(BUILD)/release/build.ninja:
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

$(BUILD)/asan/build.ninja:
	cmake -S . -B $(BUILD)/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPHERES_SANITIZE=ON \
		-DSPHERES_GL_TESTS=OFF $(CMAKE_FLAGS)

run: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release --target spheres
	bash scripts/run-demo.sh $(BUILD)/release/src/app/spheres

# Unit tests under the sanitizers, then the GL and end-to-end tests in a normal build on Xvfb.
test: deps
	$(MAKE) test-unit
	$(MAKE) test-gl

test-unit: $(BUILD)/asan/build.ninja
	cmake --build $(BUILD)/asan
	ctest --test-dir $(BUILD)/asan --output-on-failure -L unit -j 4

test-gl: $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release
	scripts/with-xvfb.sh ctest --test-dir $(BUILD)/release --output-on-failure -L gl

bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPHERES_BUILD_BENCH=ON \
		-DSPHERES_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)/bench
	bash scripts/run-bench.sh $(BUILD)/bench

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DSPHERES_BUILD_FUZZ=ON -DSPHERES_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)/fuzz
	bash scripts/run-fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

font: deps
	cmake -S . -B $(BUILD)/fontgen -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPHERES_BUILD_FONTGEN=ON \
		-DSPHERES_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)/fontgen --target fontgen
	$(BUILD)/fontgen/tools/fontgen/fontgen src/text/EmbeddedFont.cpp

clean:
	rm -rf $(BUILD)
