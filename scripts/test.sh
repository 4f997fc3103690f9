#!/usr/bin/env bash
# Checks the formatting, builds Morwick and runs every test: the full suite with warnings as errors, the unit
# tests again under AddressSanitizer + UndefinedBehaviorSanitizer, the tests of the threaded
# parts (scanner, seeker, run) under ThreadSanitizer, each fuzz target for a short while, and
# the Windows cross-build's unit tests under Wine.
# Usage: scripts/test.sh        (FUZZ_SECONDS=N sets each fuzz target's time, default 20;
#                               MORWICK_WINDOWS_STAGE=0 leaves the Windows stage out)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Each stage's time, printed when the next one begins, and a closing summary of every stage
# (a stage that did not run says so there, so that it cannot scroll by unseen).
stage_name=
stage_start=$SECONDS
stage_note=
summary=()
begin_stage() {
  if [ -n "$stage_name" ]; then
    echo "-- $stage_name: $((SECONDS - stage_start)) s"
    summary+=("$stage_name: $((SECONDS - stage_start)) s${stage_note:+ ($stage_note)}")
  fi
  stage_name=$1
  stage_start=$SECONDS
  stage_note=
  if [ -n "$1" ]; then echo "== $1"; fi
}
print_summary() {
  echo "== Summary"
  for line in "${summary[@]}"; do echo "-- $line"; done
}
# A stage that fails still shows in the summary.
trap 'status=$?; if [ "$status" != 0 ] && [ -n "$stage_name" ]; then stage_note="FAILED"; begin_stage ""; print_summary; fi' EXIT

begin_stage "Formatting (.clang-format)"
(cd "$root" && git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror)

begin_stage "Build and test (warnings are errors)"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORWICK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build/test" -j "$jobs"
# No test may hang the run: each has 10 minutes at most.
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" --timeout 600

begin_stage "Unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORWICK_BUILD_GUI=OFF \
  -DMORWICK_WARNINGS_AS_ERRORS=ON -DMORWICK_SANITIZE=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" -L unit --timeout 600

begin_stage "Scanner, seeker and run tests under ThreadSanitizer"
# Only the programs whose code runs on several threads or is shared by them: the ordered parallel
# map, the parallel extraction, the XML file model, the temporary names, the copies, the run's
# worker and its hand-over to the front end, the signatures' digests read ahead on another thread.
tsan_tests=(tests/platform/morwick_platform_tests tests/xml/morwick_xml_tests tests/fs/morwick_fs_tests
  tests/signatures/morwick_signatures_tests
  tests/copies/morwick_copies_tests tests/models/morwick_models_tests tests/seeker/seeker_walk_tests
  tests/seeker/file_seeker_tests tests/run/run_tests tests/run/processing_run_tests)
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORWICK_BUILD_GUI=OFF \
  -DMORWICK_WARNINGS_AS_ERRORS=ON -DMORWICK_SANITIZE_THREAD=ON >/dev/null
cmake --build "$root/build/tsan" -j "$jobs" --target "${tsan_tests[@]##*/}"
for test in "${tsan_tests[@]}"; do
  # A deadlock under ThreadSanitizer would otherwise hold the run until CI's own limit.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" timeout 900 "$root/build/tsan/$test" --gtest_brief=1
done

begin_stage "Fuzz targets (clang, libFuzzer)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORWICK_BUILD_GUI=OFF -DMORWICK_BUILD_TESTS=OFF -DMORWICK_BUILD_FUZZERS=ON \
  -DMORWICK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build/fuzz" -j "$jobs" --target fuzzers
"$root/fuzz/run-fuzzers.sh" "$root/build/fuzz/fuzz" "${FUZZ_SECONDS:-20}"

if [ "${MORWICK_WINDOWS_STAGE:-1}" = 1 ]; then
  begin_stage "Windows: cross-build, unit tests under Wine, a run compared with the Linux one"
  windows_status=0
  "$root/scripts/test-windows.sh" "$root/build/test/src/cli/morwick-cli" || windows_status=$?
  if [ "$windows_status" = 75 ]; then
    echo "-- Windows stage NOT RUN: Debian's archive did not serve a source package (above)"
    stage_note="NOT RUN: Debian's archive did not serve a source package"
  elif [ "$windows_status" != 0 ]; then
    exit "$windows_status"
  fi
else
  begin_stage "Windows"
  stage_note="NOT RUN: MORWICK_WINDOWS_STAGE=0"
fi
begin_stage ""
trap - EXIT
print_summary
