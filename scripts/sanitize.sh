#!/usr/bin/env bash
# The client's tests under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (clang),
# built into build-asan/ (the same tree scripts/fuzz.sh uses). Any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${OSTREL_ASAN_BUILD_DIR:-$root/build-asan}"
# clang and its sanitizer runtimes only when this run needs them (the normal build uses GCC).
if ! command -v clang++ >/dev/null 2>&1 || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed"; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "[sanitize] installing clang and its sanitizer runtimes"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DOSTREL_SANITIZE=ON -DOSTREL_FUZZ=ON -DOSTREL_BENCH=OFF -DOSTREL_WERROR=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)"
# Reports go to the test's output; a leak or an error ends the test with a failure.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"
cd "$build_dir" && dbus-run-session -- ctest --output-on-failure -j 2 -E "^qmllint$"
