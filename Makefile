# The two commands: `make run` and `make test`. Each installs the missing system packages it
# needs first (scripts/install-deps.sh: the run list, or the run and test lists).
#
# Any folder will do: `make -f DIR/Makefile GOAL` (or `make -C DIR GOAL`) makes its goals from
# DIR, so a relative BUILD, like the default, is a folder of the source tree; an absolute one
# is taken as it is. The tree's path may hold spaces and any letters; BUILD's may not, as make
# cannot name files with spaces in its rules.
BUILD ?= build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

# This Makefile's folder, found by the shell: make splits names at spaces.
ROOT := $(shell cd "$$(dirname -- '$(strip $(MAKEFILE_LIST))')" && pwd -P)

ifneq ($(ROOT),$(CURDIR))
GOALS := $(or $(MAKECMDGOALS),all)
.PHONY: $(GOALS)
$(firstword $(GOALS)):
	@$(MAKE) -C "$(ROOT)" -f Makefile $(MAKECMDGOALS)
ifneq ($(words $(GOALS)),1)
$(wordlist 2,$(words $(GOALS)),$(GOALS)):
	@:
endif
else

.PHONY: all deps deps-test deps-dev run test test-unit test-gl test-gl-asan test-libcxx windows test-windows bench \
	fuzz font format clean deps-web web run-web test-web bench-web desktop-pictures docs

all: run

deps:
	@bash scripts/install-deps.sh --run

deps-test:
	@bash scripts/install-deps.sh --test

deps-dev:
	@bash scripts/install-deps.sh --dev

# The builds that tests and benchmarks use treat warnings as errors and ask for the tests, so a
# missing test library stops their configure; make run's is a plain configure in its own folder.
WERROR := -DSPHERES_WERROR=ON
TESTS := -DSPHERES_BUILD_TESTS=ON

# Configures and builds of one tree take turns: two at once in one folder break each other's
# files. scripts/build-lock.sh holds $(BUILD)/.lock around the command and says when it waits;
# the tests themselves run side by side.
LOCKED = bash scripts/build-lock.sh "$(BUILD)"

$(BUILD)/run/build.ninja:
	$(LOCKED) cmake -S . -B $(BUILD)/run -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

$(BUILD)/release/build.ninja:
	$(LOCKED) cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release $(TESTS) \
		$(WERROR) $(CMAKE_FLAGS)

$(BUILD)/asan/build.ninja:
	$(LOCKED) cmake -S . -B $(BUILD)/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DSPHERES_SANITIZE=ON $(TESTS) $(WERROR) $(CMAKE_FLAGS)

run: deps $(BUILD)/run/build.ninja
	$(LOCKED) cmake --build $(BUILD)/run --target spheres
	bash scripts/run-demo.sh $(BUILD)/run/src/app/spheres

# Unit tests (with the formatting and script checks) under the sanitizers, then the GL and
# end-to-end tests on Xvfb in a normal build and under the sanitizers. The libc++, Windows and
# browser suites are test-libcxx, test-windows and test-web.
test: deps-test
	$(MAKE) test-unit
	$(MAKE) test-gl
	$(MAKE) test-gl-asan
	$(MAKE) docs

test-unit: $(BUILD)/asan/build.ninja
	$(LOCKED) cmake --build $(BUILD)/asan
	cd $(BUILD)/asan && ctest --output-on-failure -L unit -j 4

test-gl: $(BUILD)/release/build.ninja
	$(LOCKED) cmake --build $(BUILD)/release
	cd $(BUILD)/release && "$(CURDIR)/scripts/with-xvfb.sh" ctest --output-on-failure -L gl

# A sanitizer build configured before it had GL tests gets them here.
test-gl-asan: $(BUILD)/asan/build.ninja
	$(LOCKED) cmake -DSPHERES_GL_TESTS=ON $(BUILD)/asan >/dev/null
	$(LOCKED) cmake --build $(BUILD)/asan
	cd $(BUILD)/asan && "$(CURDIR)/scripts/with-xvfb.sh" \
		"$(CURDIR)/scripts/sanitizer-gl-env.sh" ctest --output-on-failure -L gl

# The unit tests built by clang against LLVM's libc++, with a GoogleTest built the same way
# (the system's is built for libstdc++).
LIBCXX := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
	-DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++
test-libcxx: deps-dev
	$(LOCKED) bash scripts/build-googletest.sh $(BUILD)/libcxx/googletest \
		"$(abspath $(BUILD))/libcxx/prefix" $(LIBCXX)
	$(LOCKED) cmake -S . -B $(BUILD)/libcxx/spheres -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		"-DCMAKE_PREFIX_PATH=$(abspath $(BUILD))/libcxx/prefix" -DSPHERES_GL_TESTS=OFF $(LIBCXX) \
		$(TESTS) $(WERROR) $(CMAKE_FLAGS)
	$(LOCKED) cmake --build $(BUILD)/libcxx/spheres
	cd $(BUILD)/libcxx/spheres && ctest --output-on-failure -L unit -j 4

# 64-bit Windows, cross-built with Debian's mingw-w64 against GLFW and libepoxy built from
# Debian's source packages (scripts/windows/). `make windows` writes the zip a Windows user
# unpacks; `make test-windows` runs every unit and GL test and then the unpacked spheres.exe
# under wine on a private Xvfb, next to the Linux build, and last a project that builds the
# libraries as DLLs and runs against them.
WINDOWS := $(abspath $(BUILD))/windows
WINE := env "WINEPREFIX=$(WINDOWS)/wine"
windows:
	@bash scripts/install-deps.sh --windows
	$(LOCKED) bash scripts/windows/build-deps.sh "$(WINDOWS)"
	$(LOCKED) cmake -S . -B "$(WINDOWS)/spheres" -G Ninja -DCMAKE_BUILD_TYPE=Release \
		"-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake" \
		"-DSPHERES_WINDOWS_PREFIX=$(WINDOWS)/prefix" \
		"-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$(WINDOWS)/wine;$(CURDIR)/scripts/windows/wine.sh" \
		$(TESTS) $(WERROR) $(CMAKE_FLAGS) >/dev/null
	$(LOCKED) cmake --build "$(WINDOWS)/spheres"
	bash scripts/windows/package.sh "$(WINDOWS)/spheres/src/app/spheres.exe" \
		"$(WINDOWS)/spheres-windows-x64.zip"

test-windows: windows deps-test $(BUILD)/release/build.ninja
	$(LOCKED) cmake --build $(BUILD)/release --target spheres
	$(WINE) python3 scripts/windows/run-tests.py "$(WINDOWS)/spheres" unit
	$(WINE) scripts/with-xvfb.sh python3 scripts/windows/run-tests.py "$(WINDOWS)/spheres" gl
	rm -rf "$(WINDOWS)/unpacked" && mkdir -p "$(WINDOWS)/unpacked"
	cd "$(WINDOWS)/unpacked" && cmake -E tar xf "$(WINDOWS)/spheres-windows-x64.zip"
	$(WINE) scripts/with-xvfb.sh bash scripts/windows/check-demo.sh \
		"$(WINDOWS)/unpacked/spheres/spheres.exe" $(BUILD)/release/src/app/spheres "$(WINDOWS)"
	$(WINE) bash tests/parent/parent-test.sh windows "$(CURDIR)" "$(WINDOWS)/parent" \
		"-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake" \
		"-DSPHERES_WINDOWS_PREFIX=$(WINDOWS)/prefix"

# The API reference of the public headers (docs/Doxyfile), with warnings as errors, made
# afresh; no page may show the path of the tree it was made in.
docs: deps-test
	@rm -rf $(BUILD)/docs/html && mkdir -p $(BUILD)/docs
	$(LOCKED) env "SPHERES_DOCS_DIR=$(abspath $(BUILD))/docs" doxygen docs/Doxyfile
	@if grep -rlF "$(CURDIR)/" $(BUILD)/docs/html; then \
		echo "These pages of the API reference show the build's path" >&2; exit 1; fi
	@echo "API reference: $(BUILD)/docs/html/index.html"

bench: deps-dev
	$(LOCKED) cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DSPHERES_BUILD_BENCH=ON -DSPHERES_BUILD_TESTS=OFF $(WERROR) $(CMAKE_FLAGS)
	$(LOCKED) cmake --build $(BUILD)/bench
	bash scripts/run-bench.sh $(BUILD)/bench

fuzz: deps-dev
	$(LOCKED) env CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -G Ninja \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DSPHERES_BUILD_FUZZ=ON -DSPHERES_BUILD_TESTS=OFF -DSPHERES_BUILD_DEMO=OFF $(CMAKE_FLAGS)
	$(LOCKED) cmake --build $(BUILD)/fuzz
	bash scripts/run-fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

font: deps-dev
	$(LOCKED) cmake -S . -B $(BUILD)/fontgen -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DSPHERES_BUILD_FONTGEN=ON -DSPHERES_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	$(LOCKED) cmake --build $(BUILD)/fontgen --target fontgen
	$(BUILD)/fontgen/tools/fontgen/fontgen src/font/EmbeddedFont.cpp

# The browser build (Emscripten, WebGL 2) into $(BUILD)/web/, a folder for any static server.
# Debian's emscripten finds its own Node.js modules only through NODE_PATH when the node first
# on the PATH is not Debian's.
WEB_ENV = env NODE_PATH=/usr/share/nodejs
WEB_NPM = tests/web/node_modules/.package-lock.json

deps-web:
	@bash scripts/install-deps.sh --web

$(BUILD)/emscripten/build.ninja:
	$(LOCKED) $(WEB_ENV) emcmake cmake -S . -B $(BUILD)/emscripten -G Ninja \
		-DCMAKE_BUILD_TYPE=Release -DSPHERES_BUILD_TESTS=OFF \
		"-DSPHERES_WEB_DIR=$(abspath $(BUILD))/web" $(WERROR) $(CMAKE_FLAGS)

web: deps-web $(BUILD)/emscripten/build.ninja
	$(LOCKED) $(WEB_ENV) cmake --build $(BUILD)/emscripten --target spheres spheres_gzip

# The browser driver (puppeteer-core, using the installed Chromium), exactly as locked.
$(WEB_NPM): tests/web/package.json tests/web/package-lock.json
	$(LOCKED) npm ci --prefix tests/web --no-audit --no-fund

run-web: web $(WEB_NPM)
	node tests/web/run-web.mjs $(BUILD)/web

# The desktop end-to-end test's pictures, which the browser's are compared with; made again
# only when one is missing or older than the program (`make test` has just made them in CI).
DESKTOP_PICTURES = $(addprefix $(BUILD)/release/tests/app/end-to-end/, \
	fill.png wireframe.png points.png inside-out.png turned.png farther.png)

desktop-pictures: deps-test $(BUILD)/release/build.ninja
	$(LOCKED) cmake --build $(BUILD)/release --target spheres spheres_hold_events
	@stale=""; \
	for picture in $(DESKTOP_PICTURES); do \
		[ "$$picture" -nt $(BUILD)/release/src/app/spheres ] || stale=1; \
	done; \
	if [ -n "$$stale" ]; then \
		(cd $(BUILD)/release && ctest --output-on-failure -R '^app_end_to_end$$'); \
	else \
		echo "The desktop pictures are newer than the program: kept"; \
	fi

# The page as a host publishes it: only the files it loads, under names that carry their
# content's hash, each with a gzip copy (web/dist.mjs; docs/web.md says how to serve it).
.PHONY: dist
dist: web
	$(LOCKED) node web/dist.mjs $(BUILD)/web $(BUILD)/dist

test-web: web dist $(WEB_NPM) desktop-pictures
	node tests/web/static-server.test.mjs
	node tests/web/run-web.test.mjs
	node tests/web/end-to-end.mjs $(BUILD)/web $(BUILD)/release/tests/app/end-to-end \
		$(BUILD)/web-test
	node tests/web/loading.mjs $(BUILD)/web $(BUILD)/dist $(BUILD)/release/tests/app/end-to-end \
		$(BUILD)/web-test/loading
	ACTIONLINT_DIR="$(abspath $(BUILD))/actionlint" bash tests/scripts/check-workflows-test.sh \
		"$(CURDIR)" $(BUILD)/web-test/check-workflows
	ACTIONLINT_DIR="$(abspath $(BUILD))/actionlint" bash scripts/check-workflows.sh \
		.github/workflows/pages.yml

# Formats every C++ file with the committed .clang-format; make test checks that it was done.
format:
	bash scripts/check-format.sh --fix

# The page's frame times against a minimal WebGL 2 page drawing the same meshes (bench/web/),
# paired in one headless Chromium, and the first frame of each way of delivering the texture on
# an emulated 10 Mbit/s, 40 ms link; the desktop's picture judges each delivery's picture.
bench-web: web $(WEB_NPM) desktop-pictures
	$(LOCKED) $(WEB_ENV) cmake --build $(BUILD)/emscripten --target bench_web_floor
	node bench/web/bench-web.mjs $(BUILD)/web $(BUILD)/emscripten/bench-web $(BUILD)/web-bench \
		$(BUILD)/release/tests/app/end-to-end

clean:
	rm -rf $(BUILD)

endif
