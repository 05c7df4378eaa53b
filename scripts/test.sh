#!/usr/bin/env bash
# Builds everything and runs every test: the normal build and its suite, the
# install and package check, the same suite built with AddressSanitizer and
# UBSan, then the fuzzers. Says how long each stage took, at its end and in a
# summary at the end of the run.
set -euo pipefail
cd "$(dirname "$0")/.."

cores=$(nproc)
# Most tests wait for a pseudo-terminal, a child program or a timer rather
# than for the CPU, so more run than there are cores: twice as many on a
# small machine, two more on a large one, where the CPU-bound suites would
# otherwise crowd each other.
test_jobs=$((cores < 4 ? 2 * cores : cores + 2))

stage_name=""
stage_start=$SECONDS
summary=()
end_stage() {
    [ -n "$stage_name" ] || return 0
    local line
    line=$(printf '%-44s %5d s' "$stage_name" $((SECONDS - stage_start)))
    echo "== time: $line"
    summary+=("$line")
    stage_name=""
}
stage() {
    end_stage
    stage_name=$1
    stage_start=$SECONDS
    echo "== $1"
}
# The summary also comes when a stage fails, so that a CI log shows how far it got.
finish() {
    local status=$?
    end_stage
    echo "== times (${cores} cores)${summary[*]:+:}"
    printf '   %s\n' "${summary[@]}"
    printf '   %-44s %5d s%s\n' "all" "$SECONDS" "$([ "$status" -eq 0 ] || echo ", FAILED")"
}
trap finish EXIT

stage "setup (packages)"
bash scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

stage "layers"
bash scripts/check_layers.sh

stage "build"
bash scripts/build.sh build -DIRIGMON_WERROR=ON
stage "tests"
ctest --test-dir build --output-on-failure -j"$test_jobs"

stage "install and package"
bash packaging/test_install.sh build

# The sanitizer build runs only the suites: no benchmarks, and -O1 with line
# tables (-g1), which is all a report needs; -O2 with full debug information
# under the sanitizers takes three times as long to compile.
stage "build with AddressSanitizer and UBSan"
bash scripts/build.sh build-asan -DIRIGMON_WERROR=ON -DIRIGMON_SANITIZE=ON -DIRIGMON_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
stage "tests with AddressSanitizer and UBSan"
ctest --test-dir build-asan --output-on-failure -j"$test_jobs"

# The three fuzzers run at once, each long enough that together they get the
# CPU time of 30 s each one after the other: 30 s on three cores or more.
fuzz_seconds=$((90 / (cores < 3 ? cores : 3)))
stage "fuzzing (${fuzz_seconds} s a target, at once; fuzz/run.sh for longer runs)"
bash fuzz/run.sh --parallel "$fuzz_seconds"
