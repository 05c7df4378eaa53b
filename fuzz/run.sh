#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) into
# build-fuzz and runs each of them for SECONDS (30 by default), one after the
# other, or all at once with --parallel. Each run starts from a scratch copy of
# fuzz/corpus/<target>/, so nothing new lands in the repository. Exits non-zero
# when a target finds anything; the input that did it is kept in
# build-fuzz/findings/<target>/ (replay: build-fuzz/<target> <that file>).
#
#   bash fuzz/run.sh [--parallel] [SECONDS] [TARGET...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
all_targets=(fuzz_framer fuzz_assembler fuzz_ini)

parallel=0
if [[ "${1:-}" == "--parallel" ]]; then
    parallel=1
    shift
fi
seconds="${1:-30}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz: SECONDS must be a number, not '$seconds'" >&2; exit 2; }

if ! command -v clang++ >/dev/null; then
    bash "$root/scripts/setup.sh"
fi

echo "== fuzz: build ($build)"
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice cmake --build "$build" -j"$(nproc)" -- --no-print-directory >/dev/null

scratch="$(mktemp -d "${TMPDIR:-/tmp}/irigmon-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Runs one target; its output goes to $scratch/<target>.log.
fuzz_one() {
    local target="$1" work="$scratch/$1"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
    # -timeout: one input taking 10 s is a finding too (a hang); -max_len
    # leaves room for the long blocks and settings files of the seeds.
    nice -n 10 "$build/$target" "$work/corpus" \
        -max_total_time="$seconds" -timeout=10 -max_len=8192 -rss_limit_mb=2048 \
        -dict="$root/fuzz/dict/$target.dict" -artifact_prefix="$work/artifacts/" \
        -print_final_stats=1 >"$scratch/$target.log" 2>&1
}

# Says how a target's run ended; returns non-zero for a finding.
report() {
    local target="$1" status="$2" work="$scratch/$1"
    local runs
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log" | tail -1)"
    if [[ "$status" -eq 0 ]] && ! ls "$work/artifacts/"* >/dev/null 2>&1; then
        echo "fuzz: $target: no finding in ${seconds} s (${runs:-?} inputs)"
        return 0
    fi
    echo "fuzz: $target: FINDING (exit $status)"
    grep -E -A12 "invariant broken|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error" \
        "$scratch/$target.log" | head -40 || tail -40 "$scratch/$target.log"
    mkdir -p "$build/findings/$target"
    cp "$work/artifacts/"* "$build/findings/$target/" 2>/dev/null || true
    cp "$scratch/$target.log" "$build/findings/$target/last-run.log"
    echo "fuzz: $target: input and log kept in $build/findings/$target/"
    return 1
}

failed=0
if ((parallel)); then
    echo "== fuzz: ${targets[*]} for ${seconds} s each, at the same time"
    declare -A pids
    for target in "${targets[@]}"; do
        fuzz_one "$target" &
        pids[$target]=$!
    done
    for target in "${targets[@]}"; do
        status=0
        wait "${pids[$target]}" || status=$?
        report "$target" "$status" || failed=1
    done
else
    for target in "${targets[@]}"; do
        echo "== fuzz: $target for ${seconds} s"
        status=0
        fuzz_one "$target" || status=$?
        report "$target" "$status" || failed=1
    done
fi
exit "$failed"
