# The README's commands. `make run` starts the app on its local data service; `make test` runs every test.
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test sanitize screenshots bench package clean

deps:
	@bash tools/deps.sh

configure: deps
	@cmake --preset default > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds only what it runs: the app and the data service.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target flottaxis flottaxis-dataservice
	@bash tools/run.sh $(BUILD_DIR)

test: build
	@python3 tools/check_coawait.py
	@bash tools/check_format.sh
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every test again in build-sanitize, built with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
# Qt and QCoro give no false reports here, so there is no suppression file.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize: deps
	@cmake --preset sanitize > /dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

screenshots: build
	@cmake --build $(BUILD_DIR) --target flottaxis_screenshots
	@mkdir -p $(BUILD_DIR)/screenshots
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/tests/flottaxis_screenshots $(BUILD_DIR)/screenshots

bench: build
	@cmake --build $(BUILD_DIR) --target benches
	@for b in $(BUILD_DIR)/bench/bench_*; do \
	    if [ -f "$$b" ] && [ -x "$$b" ]; then QT_QPA_PLATFORM=offscreen "$$b" || exit 1; fi; \
	done

# The Debian packages flottaxis and flottaxis-dataservice, built from the tracked files into build-deb/.
package: deps
	@bash tools/package.sh $(JOBS)

clean:
	@rm -rf $(BUILD_DIR) build-sanitize build-debug build-deb
