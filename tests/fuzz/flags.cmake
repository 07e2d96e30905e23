# The flags the ODT reader's fuzz target is built with: its own build
# (tests/fuzz/CMakeLists.txt) and the probe that decides whether clang here can
# build it (tests/CMakeLists.txt) take them from this one place.
set(INKWREN_FUZZ_STANDARD 20)
set(INKWREN_FUZZ_COMPILE_FLAGS -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
set(INKWREN_FUZZ_LINK_FLAGS -fsanitize=fuzzer,address,undefined)
