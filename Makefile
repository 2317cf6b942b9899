# make run   - set up, build and start the app against the bundled local services
# make test  - set up, build with sanitizers and run every test headless
# make build - build only;  make bench - run the benchmarks
# make package - build the Debian package ketra_VERSION_amd64.deb here
SHELL := /bin/bash
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
FONT_STAMP := .deps/fonts/Ubuntu-R.ttf
MEDIA_STAMP := demo-media/.complete
CHAPTERS_FILE := demo-media/media/chapters.mkv

.PHONY: run test build bench package setup deps fonts media clean

setup: deps fonts

deps:
	@bash tools/setup-deps.sh

fonts: deps $(FONT_STAMP)
$(FONT_STAMP):
	@bash tools/fetch-fonts.sh .deps/fonts

media: deps $(MEDIA_STAMP) $(CHAPTERS_FILE)
$(MEDIA_STAMP): tools/make-demo-media.sh tools/make-demo-tracks.sh
	@bash tools/make-demo-media.sh demo-media
# Made on its own as well, so that a checkout whose media is already there gains it.
$(CHAPTERS_FILE): tools/make-demo-chapters.sh | $(MEDIA_STAMP)
	@bash tools/make-demo-chapters.sh demo-media

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKETRA_TESTS=OFF > /dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@bash tools/stage-runtime.sh $(BUILD)/bin

run: build media
	@bash tools/run-demo.sh $(BUILD)/bin

test: setup media
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKETRA_SANITIZE=ON -DKETRA_WERROR=ON > /dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	@bash tools/stage-runtime.sh $(TEST_BUILD)/bin
	@bash tools/make-demo-library-with-services.sh $(TEST_BUILD)/bin
	@bash tools/run-tests.sh $(TEST_BUILD)

package: build
	@cd $(BUILD) && cpack -G DEB -B $(CURDIR) > /dev/null
	@rm -rf _CPack_Packages
	@ls ketra_*_amd64.deb

bench: build media
	@bash tools/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) ketra_*_amd64.deb
