#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the same suite
# under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "== layers"
bash scripts/check_layers.sh

echo "== build"
bash scripts/build.sh build -DIRIGMON_WERROR=ON
echo "== tests"
ctest --test-dir build --output-on-failure -j2

echo "== install and package"
bash packaging/test_install.sh build

echo "== build with AddressSanitizer and UBSan"
bash scripts/build.sh build-asan -DIRIGMON_WERROR=ON -DIRIGMON_SANITIZE=ON -DIRIGMON_BENCH=OFF
echo "== tests with AddressSanitizer and UBSan"
ctest --test-dir build-asan --output-on-failure -j2

echo "== fuzzing (30 s a target; bash fuzz/run.sh SECONDS for longer runs)"
bash fuzz/run.sh 30
