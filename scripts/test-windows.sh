#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds the dependencies (cached in build/), the core,
# morwick-cli and the unit tests, runs every unit-test program under Wine (headless), checks
# that a Windows `morwick-cli run` on examples/ gives what the Linux build gives, and tries
# Windows' own path and name rules on a scratch drive letter (scripts/windows-path-cases.sh).
# Usage: scripts/test-windows.sh [LINUX_MORWICK_CLI]   (the Linux program for the comparison;
#        default build/test/src/cli/morwick-cli)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_cli=${1:-$root/build/test/src/cli/morwick-cli}

stage_start=$SECONDS
MORWICK_WINDOWS_GUI=OFF "$root/scripts/build-windows.sh"
echo "-- Windows build: $((SECONDS - stage_start)) s"

# shellcheck source=scripts/wine-environment.sh
. "$root/scripts/wine-environment.sh"
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT

tests_start=$SECONDS
failed=0
passed=0
skipped=0
while IFS= read -r program; do
  log=$root/build/windows/$(basename "$program" .exe).wine.log
  # Each program runs whole; its own summary says what passed and what was skipped on Windows.
  status=ok
  (cd "$root" && timeout 600 wine "$program" --gtest_brief=1 >"$log" 2>&1) || status=FAILED
  ran=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n 1)
  skips=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log" | tail -n 1)
  # Failed tests by name (the brief summary does not always count them under Wine).
  failures=$(grep -c '^\[  FAILED  \] [A-Za-z]' "$log" || true)
  if [ "$failures" -gt 0 ] || [ "$status" = FAILED ]; then
    status=FAILED
    cat "$log"
    [ "$failures" -gt 0 ] || failures=1 # a crash or a hang names no test
  fi
  passed=$((passed + ${ran:-0}))
  skipped=$((skipped + ${skips:-0}))
  failed=$((failed + ${failures:-0}))
  echo "-- $(basename "$program"): $status (${ran:-0} passed, ${failures:-0} failed, ${skips:-0} skipped)"
done < <(find "$root/build/windows/tests" -name '*_tests.exe' | sort)
echo "-- Windows unit tests under Wine: $((SECONDS - tests_start)) s"

compare_start=$SECONDS
"$root/scripts/compare-windows-run.sh" "$linux_cli" "$root/build/windows/src/cli/morwick-cli.exe" || failed=$((failed + 1))
echo "-- Windows and Linux runs compared: $((SECONDS - compare_start)) s"
cases_start=$SECONDS
"$root/scripts/windows-path-cases.sh" "$linux_cli" "$root/build/windows/src/cli/morwick-cli.exe" || failed=$((failed + 1))
echo "-- Windows path and name cases: $((SECONDS - cases_start)) s"

echo "Windows: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
