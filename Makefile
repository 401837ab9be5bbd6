# orvo: `make run` opens the IDE, `make test` runs every test suite.
# Both install what is missing first (scripts/install-deps).

.PHONY: all deps build wasm ui native windows run test test-native test-ui test-lsp test-e2e test-peers test-windows bench format clean

JOBS ?= $(shell nproc)

all: build

deps:
	scripts/install-deps

# The WebAssembly core that the UI calls.
wasm: deps
	cmake --preset wasm >/dev/null
	cmake --build --preset wasm -j$(JOBS)

ui: wasm
	cd ui && npx vite build --logLevel warn

native: ui
	cmake --preset native >/dev/null
	cmake --build --preset native -j$(JOBS)

# build/windows/orvo.exe, cross-compiled with mingw-w64: the window on WebView2 (its SDK comes
# with dotnet; without it, or when its restore fails, the window is left out, and the build
# says so), `orvo serve` and the command line, with the built UI compiled in; the libraries it
# links are built once from Debian's sources into build/windows-deps.
windows: ui
	JOBS=$(JOBS) scripts/build-windows-deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j$(JOBS)

# The program at build/orvo with the UI compiled in.
build: native

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then build/orvo; else xvfb-run -a build/orvo; fi

test: build test-native test-ui test-lsp test-e2e test-peers test-windows

test-native:
	ctest --preset native -j$(JOBS)

# The type check (zero errors and warnings), then the unit tests.
test-ui:
	cd ui && npx svelte-check --fail-on-warnings --output human && npx vitest run

# `orvo lsp` through real clients over a pipe: the npm protocol packages and Neovim.
test-lsp:
	node --test --test-concurrency=1 tests/lsp/*.test.mjs

test-e2e:
	scripts/run-e2e

# orvo's exports checked by the tools that read them: mermaid, plantuml, a SARIF schema
# validator, and the generated site in Chromium.
test-peers:
	cd tests/peers && node --test --test-concurrency=1 *.test.mjs

# The Windows suites under wine, and the Windows orvo.exe against the Linux one.
test-windows: windows
	scripts/test-windows

bench: build
	cmake --build --preset native -j$(JOBS) --target orvo_bench
	build/native/orvo_bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
	cd ui && npx prettier --write --log-level warn .

clean:
	rm -rf build ui/dist
