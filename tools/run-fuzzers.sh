#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in their own tree and runs each for a
# bounded time under ASan. Fails when a target finds a crash (the input is kept in
# BUILD/crashes/). FUZZ_SECONDS bounds each target (30); FUZZ_BUILD names the tree
# (build-fuzz); FUZZ_TARGETS picks targets by name (all when empty).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
build="${FUZZ_BUILD:-build-fuzz}"
CC=clang-14 CXX=clang++-14 cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_LOGGING_RULES="*.debug=false"
mkdir -p "$build/crashes"
status=0
for source in fuzz/fuzz_*.cpp; do
  name="$(basename "$source" .cpp)"
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  args=()
  for dict in $(sed -n 's#^// fuzz-dict:##p' "$source"); do args+=("-dict=$dict"); done
  seeds=()
  for dir in $(sed -n 's#^// fuzz-seeds:##p' "$source"); do seeds+=("$dir"); done
  echo "fuzzing $name for ${seconds}s"
  if ! "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$name-" "${args[@]}" "$corpus" "${seeds[@]}" > "$build/$name.log" 2>&1; then
    echo "$name failed; see $build/$name.log"
    tail -n 40 "$build/$name.log"
    status=1
  else
    grep -E "^stat::number_of_executed_units" "$build/$name.log" || true
  fi
done
exit $status
