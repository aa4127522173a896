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

# Installs the Debian packages a purpose needs (one line says which).
DEPS     ?= scripts/install-deps
# The programs `make` builds and `make install` installs, each a CMake target
# whose binary lands in $(BUILD)/ (a tool beside the door adds its name).
PROGRAMS ?= vantrell vantrell-list vantrell-spy

.PHONY: all vantrell programs run serve test test-asan bench fuzz install uninstall clean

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

programs:
	@$(DEPS) door
	$(configure)
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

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
	@for b in vantrell_bench vantrell_bench_output vantrell_bench_data vantrell_bench_door vantrell_bench_list_tool vantrell_bench_verify; do \
	  $(BUILD)/bench/$$b || exit 1; \
	done

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS.
fuzz:
	@$(DEPS) door test fuzz
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DVANTRELL_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ) -j $(JOBS) --target vantrell_fuzz
	fuzz/run $(FUZZ) $(FUZZ_SECONDS)

# The door and its tools optimised (the build's -O2) and stripped, their
# manual pages (doc/<name>.<section>), this guide and the samples. DESTDIR
# prefixes every path, for packaging.
BINDIR   = $(DESTDIR)$(PREFIX)/bin
MANDIR   = $(DESTDIR)$(PREFIX)/share/man
DOCDIR   = $(DESTDIR)$(PREFIX)/share/doc/vantrell
SHAREDIR = $(DESTDIR)$(PREFIX)/share/vantrell
MANPAGES = $(wildcard doc/*.[1-8])
SAMPLES  = $(shell cd example && find . -type f | sort)

install: programs
	install -d $(BINDIR) $(DOCDIR) $(SHAREDIR)/example
	for p in $(PROGRAMS); do install -s -m 755 $(BUILD)/$$p $(BINDIR)/$$p || exit 1; done
	for m in $(MANPAGES); do \
	  d=$(MANDIR)/man$${m##*.}; install -d $$d && install -m 644 $$m $$d/ || exit 1; \
	done
	install -m 644 README.md $(DOCDIR)/README.md
	cd example && for f in $(SAMPLES); do \
	  install -D -m 644 $$f $(SHAREDIR)/example/$$f || exit 1; \
	done

# Removes exactly what `make install` puts there, then the folders it made
# when they are left empty.
uninstall:
	for p in $(PROGRAMS); do rm -f $(BINDIR)/$$p; done
	for m in $(MANPAGES); do rm -f $(MANDIR)/man$${m##*.}/$${m##*/}; done
	rm -f $(DOCDIR)/README.md
	for f in $(SAMPLES); do rm -f $(SHAREDIR)/example/$$f; done
	-find $(SHAREDIR) -depth -type d -empty -delete 2>/dev/null
	-rmdir $(DOCDIR) 2>/dev/null

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
