# Tarnvell: the two commands a new Debian 12 machine needs are `make run` and `make test`.
BUILD ?= build
TEST_BUILD ?= build-test
# The test build asks a version service on loopback that the end-to-end tests run themselves,
# and names the maker's links on a reserved test domain (e2e/tests/about.test.js knows them).
TEST_UPDATE_PORT ?= 47613
TEST_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNVELL_WERROR=ON \
	-DTARNVELL_UPDATE_ORIGIN=http://127.0.0.1:$(TEST_UPDATE_PORT) \
	-DTARNVELL_UPDATE_PATH=/api/v1/version/5d1f3a6e-8c2b-4f7a-9e41-3b6c0d2a7f18 \
	-DTARNVELL_WEBSITE_URL=https://maker.test/ \
	-DTARNVELL_LICENSE_URL=https://maker.test/licenses/gpl-3.0.pdf \
	-DTARNVELL_DIST_DIR=$(abspath $(TEST_BUILD))/dist
JOBS ?= 2
CMAKE ?= cmake

.PHONY: all setup build run format format-check test test-ui test-native test-sanitize test-fuzz \
	test-host test-e2e bench package test-package clean

all: build

setup:
	@scripts/setup

build: setup
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/core/tarnvell

# Everything CI runs: the house style first (seconds), the web document's checks, the native
# tests with warnings as errors, the same tests under sanitizers, the fuzz smoke, and the real
# program driven under a virtual display.
test: setup format-check test-ui test-native test-sanitize test-fuzz test-e2e

# The house style: clang-format 14 (.clang-format) for C++, the page's Biome (ui/biome.json)
# for the page's TypeScript and the end-to-end JavaScript; the check lints the latter too.
format:
	scripts/format

format-check:
	scripts/format --check

test-ui:
	cd ui && npm test

test-native:
	$(CMAKE) -S . -B $(TEST_BUILD) $(TEST_CMAKE_FLAGS)
	$(CMAKE) --build $(TEST_BUILD) -j$(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j$(JOBS) -LE e2e

test-sanitize:
	scripts/test-sanitizers

test-fuzz:
	scripts/fuzz-smoke

# The program with WebDriver automation that the end-to-end tests and the window benchmark drive.
test-host:
	$(CMAKE) -S . -B $(TEST_BUILD) $(TEST_CMAKE_FLAGS)
	$(CMAKE) --build $(TEST_BUILD) -j$(JOBS) --target tarnvell-test-host

test-e2e: test-host
	TARNVELL_TEST_HOST=$(abspath $(TEST_BUILD))/core/tarnvell-test-host \
	TARNVELL_TEST_UPDATE_PORT=$(TEST_UPDATE_PORT) e2e/run

# The window's part builds the test host itself (make test-host, with these variables).
bench:
	TARNVELL_TEST_HOST=$(abspath $(TEST_BUILD))/core/tarnvell-test-host scripts/bench

PACKAGE_BUILD ?= build-package

# The packages (the program, and the file managers' extensions apart) name no version service, whatever
# the build directory was configured with before: apt brings its updates, so the program offers no
# check of its own.
package: setup
	$(CMAKE) -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTARNVELL_BUILD_TESTS=OFF \
		-DBUILD_TESTING=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
		-DTARNVELL_UPDATE_ORIGIN= -DTARNVELL_UPDATE_PATH=
	$(CMAKE) --build $(PACKAGE_BUILD) -j$(JOBS) --target tarnvell tarnvell-nautilus \
		tarnvell-thunar tarnvell-caja tarnvell_file_manager_menus
	cd $(PACKAGE_BUILD) && cpack -G DEB

# Builds the packages, installs them with apt-get, checks the installed layout, starts the program
# and has a real Nautilus load the extension.
test-package: package
	scripts/test-package $(PACKAGE_BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(PACKAGE_BUILD) build-asan build-tsan build-fuzz dist
