#!/usr/bin/env bash
# Fuzzes every target (or the ones named) side by side for a long while, keeping the corpora between runs.
#   tools/fuzz.sh [SECONDS] [TARGET ...]     (default 4 hours; targets: scene record record_payload script animator model)
# A crash lands in build/clang/fuzz-artifacts/TARGET/: once understood and fixed, copy it to
# fuzz/regressions/TARGET/ so every build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-14400}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene record record_payload script animator model)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$(nproc)"
declare -A seeds=(
  [scene]="content/scenes content/resources tests/fixtures/content/scenes"
  [record]="fuzz/seeds/record" [record_payload]="fuzz/seeds/record_payload"
  [script]="scripts tests/fixtures/scripts" [animator]="content/animation" [model]="fuzz/seeds/model")
pids=()
for t in "${targets[@]}"; do
    corpus=build/clang/fuzz-corpus/$t artifacts=build/clang/fuzz-artifacts/$t/
    mkdir -p "$corpus" "$artifacts"
    extra=""; [ -d "fuzz/regressions/$t" ] && extra="fuzz/regressions/$t"
    # shellcheck disable=SC2086
    build/clang/fuzz/${t}_fuzz -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4000 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" ${seeds[$t]} $extra > "build/clang/fuzz-$t.log" 2>&1 &
    pids+=($!)
    echo "fuzzing $t for $seconds s (log build/clang/fuzz-$t.log)"
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for t in "${targets[@]}"; do
    echo "$t: $(grep -E '^#[0-9]+.*(DONE|cov)' "build/clang/fuzz-$t.log" | tail -1)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "build/clang/fuzz-$t.log" || true
done
exit $status
