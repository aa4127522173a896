# The two commands a new user needs: `make run` and `make test`.
BUILD    ?= build
ASAN     ?= build-asan
FUZZ     ?= build-fuzz
FUZZ_SECONDS ?= 60
# clang 16: the first Debian clang whose front end has std::source_location.
FUZZ_CXX ?= clang++-16
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
RUNDIR   ?= $(BUILD)/run
SERVEDIR ?= $(BUILD)/serve
PORT     ?= 2323
# Extra cache settings for a first configure, e.g.
# CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON to build with GoogleTest out of reach.
CMAKE_FLAGS ?=
PREFIX   ?= /usr/local

DEB      ?= build-deb
# Extra cache settings for the package's build (.ci/run: -DVANTRELL_WERROR=ON).
DEB_FLAGS ?=

# Installs the Debian packages a purpose needs (one line says which).
DEPS     ?= scripts/install-deps

.PHONY: all vantrell programs run serve test test-asan bench fuzz install uninstall deb clean

all: programs

# Configures $(BUILD) once; the door needs no GoogleTest to configure.
define configure
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
endef

# The door alone: what `make run` waits for.
vantrell:
	@$(DEPS) door
	$(configure)
	cmake --build $(BUILD) -j $(JOBS) --target vantrell

# Every program (vantrell_program in CMake) and what is installed with them.
programs:
	@$(DEPS) door
	$(configure)
	cmake --build $(BUILD) -j $(JOBS) --target vantrell_programs

# Runs the door in local mode on a fresh copy of example/, so the shipped
# sample files are never changed.
run: vantrell
	rm -rf $(RUNDIR) && mkdir -p $(RUNDIR) && cp -R example/. $(RUNDIR)/
	cd $(RUNDIR) && RA=. MX_HOME=$(CURDIR)/$(RUNDIR) $(CURDIR)/$(BUILD)/vantrell /N1

# A telnet demo on a fresh copy of example/: listens on 127.0.0.1:$(PORT) with
# socat and starts one door per caller (telnet 127.0.0.1 $(PORT)).
serve: vantrell
	rm -rf $(SERVEDIR)
	VANTRELL=$(CURDIR)/$(BUILD)/vantrell scripts/serve-demo $(PORT) $(CURDIR)/$(SERVEDIR)

# Configures again when the tests are not in $(BUILD) yet, so a directory
# first configured without GoogleTest finds it once it is installed; with no
# tests at all ctest fails instead of passing on nothing.
test:
	@$(DEPS) door test
	$(configure)
	@[ -d $(BUILD)/tests ] || cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

test-asan:
	@$(DEPS) door test
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVANTRELL_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench:
	@$(DEPS) door
	$(configure)
	cmake --build $(BUILD) -j $(JOBS)
	@for b in vantrell_bench vantrell_bench_output vantrell_bench_data vantrell_bench_door vantrell_bench_list_tool vantrell_bench_verify vantrell_bench_sbl; do \
	  $(BUILD)/bench/$$b || exit 1; \
	done

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS.
fuzz:
	@$(DEPS) door test fuzz
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DVANTRELL_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ) -j $(JOBS) --target vantrell_fuzz
	fuzz/run $(FUZZ) $(FUZZ_SECONDS)

# The install rules of packaging/install.cmake: the programs optimised (the
# build's -O2) and stripped, their manual pages, this guide, the copyright
# and changelog, and example/ as PREFIX/share/doc/vantrell/examples/. DESTDIR
# prefixes every path.
install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Removes exactly what `make install` puts there (the same rules, installed
# into a scratch directory, name the files), then the folders of
# share/doc/vantrell that are left empty.
uninstall: programs
	rm -rf $(BUILD)/uninstall
	DESTDIR=$(abspath $(BUILD))/uninstall cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null
	cd $(BUILD)/uninstall && find . ! -type d | while read -r f; do rm -f "$(DESTDIR)$${f#.}"; done
	rm -rf $(BUILD)/uninstall
	-find $(DESTDIR)$(PREFIX)/share/doc/vantrell -depth -type d -empty -delete 2>/dev/null

# vantrell_<version>_<arch>.deb in $(DEB)/: the Release type with Debian's
# build flags (hardening included), packed by CPack from the same install
# rules under /usr; its dependencies are read from the programs.
deb:
	@$(DEPS) door deb
	@[ -f $(DEB)/CMakeCache.txt ] || { export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	  CXXFLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  cmake -S . -B $(DEB) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON $(DEB_FLAGS); }
	cmake --build $(DEB) -j $(JOBS) --target vantrell_programs
	cd $(DEB) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) $(DEB)
