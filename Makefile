# The two everyday commands: `make run` builds and starts inbreed in herds/, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test build install deps clean

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINBREED_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS)

run: build
	@mkdir -p herds
	@[ -f herds/SAMPLE.INB ] || [ ! -f examples/SAMPLE.INB ] || cp examples/SAMPLE.INB herds/SAMPLE.INB
	@cd herds && ../build/inbreed

test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DINBREED_SANITIZE=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

install: build
	install -D -m 755 build/inbreed $(DESTDIR)$(PREFIX)/bin/inbreed

clean:
	rm -rf build build-test
