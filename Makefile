# The two commands of the README. Both do their own set-up on a fresh Debian 12 machine.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench format screenshots package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target domivo domivo-server
	@scripts/run-local $(BUILD_DIR)

test: build
	@scripts/test-env ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)
	@scripts/run-benchmarks $(BUILD_DIR)

screenshots: build
	@scripts/screenshots $(BUILD_DIR)

# A Debian package (domivo_VERSION_ARCH.deb in BUILD_DIR) of the program and the server only.
package: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target domivo domivo-server
	@cd $(BUILD_DIR) && cpack -G DEB

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
