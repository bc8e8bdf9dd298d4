# `make run` builds and starts the viewer, `make test` builds and runs every test; both install
# missing Debian packages first (tools/bootstrap). On a machine without make, ./build.sh installs
# it and hands over to these targets.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
WINDOWS_DIR ?= build-windows
JOBS ?= $(shell nproc)

.PHONY: run test build bootstrap sanitize bench package uninstall format clean windows windows-package \
  test-windows

run: build
	./$(BUILD_DIR)/korvale

# The Windows program's end-to-end tests (label windows-e2e) need Wine; make test-windows runs them.
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE windows-e2e

build: bootstrap
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALE_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

bootstrap:
	tools/bootstrap

# Unit, GL and end-to-end tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# intercept_tls_get_addr=0: GCC 12's leak checker misreads the dynamic thread-local storage of
# newer glibc (Mesa uses it) and can crash at exit.
sanitize: bootstrap
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKORVALE_WERROR=ON -DKORVALE_SANITIZE=ON \
	  -DKORVALE_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) -LE windows-e2e

# The same program as a native Windows executable, cross-built with MinGW-w64: korvale.exe,
# korvale-spans.exe and the portable unit tests, in $(WINDOWS_DIR).
windows:
	tools/bootstrap windows
	cmake --preset windows -B $(WINDOWS_DIR)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The Windows release in $(WINDOWS_DIR)/package: the installer korvale-VERSION-x64.msi (wixl) and
# korvale-VERSION-windows-x64.zip, each with the stripped korvale.exe, data/ and the licences.
windows-package: windows
	cmake --build $(WINDOWS_DIR) --target windows-package

# The portable unit tests under Wine, then the end-to-end tests of korvale.exe under Wine on a
# private Xvfb (driven from the Linux build's test programs), the installer's among them, all in
# one fresh Wine prefix.
test-windows: windows-package build
	tools/test-windows $(WINDOWS_DIR) $(BUILD_DIR) $(JOBS)

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks

# The Debian packages from debian/ (dpkg-buildpackage on a copy of the sources): the source package,
# $(BUILD_DIR)/package/korvale_VERSION_ARCH.deb and its korvale-dbgsym.
package: bootstrap
	tools/bootstrap package
	tools/package $(BUILD_DIR)/package $(JOBS)

# Removes what `cmake --install $(BUILD_DIR)` put into the build's prefix (CMAKE_INSTALL_PREFIX);
# refuses when its last install went to another prefix.
uninstall:
	cmake --build $(BUILD_DIR) --target uninstall

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(WINDOWS_DIR)
