#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) into build-asan/ and runs
# each one: `scripts/fuzz.sh [runs per target, default 1000000] [target ...]`.
# The committed seeds in fuzz/corpus are the starting points (new finds go to a scratch corpus, not
# the repository); an input that breaks something is written to fuzz/regressions/<target>/, where
# the normal test suite replays it from then on.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-1000000}"; shift || true
build_dir="${OSTREL_ASAN_BUILD_DIR:-$root/build-asan}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DOSTREL_SANITIZE=ON -DOSTREL_FUZZ=ON -DOSTREL_BENCH=OFF -DOSTREL_WERROR=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" >/dev/null
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp
scratch="$(mktemp -d)"; trap 'rm -rf "$scratch"' EXIT
status=0
printf '%-22s %12s %10s %s\n' target inputs seconds result
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t" "$root/fuzz/regressions/$t"
  cp -r "$root/fuzz/corpus/$t/." "$scratch/$t/" 2>/dev/null || true
  start=$(date +%s)
  if "$build_dir/fuzz/$t" -runs="$runs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$root/fuzz/regressions/$t/" "$scratch/$t" >"$scratch/$t.log" 2>&1; then
    result=ok
  else
    result="FAILED (see fuzz/regressions/$t and the log below)"; status=1
    tail -40 "$scratch/$t.log"
  fi
  done_runs=$(grep -o 'Done [0-9]* runs' "$scratch/$t.log" | grep -o '[0-9]*' || echo "?")
  printf '%-22s %12s %10s %s\n' "$t" "$done_runs" "$(( $(date +%s) - start ))" "$result"
done
exit $status
