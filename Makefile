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
PREFIX   ?= /usr/local

.PHONY: all vantrell run serve test test-asan bench fuzz install clean

all: vantrell

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

vantrell: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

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

test: vantrell
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVANTRELL_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: vantrell
	@for b in vantrell_bench vantrell_bench_output vantrell_bench_data vantrell_bench_door; do \
	  $(BUILD)/bench/$$b || exit 1; \
	done

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS.
fuzz:
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DVANTRELL_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ) -j $(JOBS) --target vantrell_fuzz
	fuzz/run $(FUZZ) $(FUZZ_SECONDS)

install: vantrell
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/vantrell/example \
	  $(DESTDIR)$(PREFIX)/share/doc/vantrell
	install -m 755 $(BUILD)/vantrell $(DESTDIR)$(PREFIX)/bin/vantrell
	install -m 644 README.md $(DESTDIR)$(PREFIX)/share/doc/vantrell/README.md
	cp -R example/. $(DESTDIR)$(PREFIX)/share/vantrell/example/

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
