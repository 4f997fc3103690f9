# Shared by the benchmark scripts (sourced, not run): finds or builds morwick-cli, finds or
# generates the corpus, and measures a command's wall time and peak memory.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bench_out="$bench_root/bench/out"
bench_python=${PYTHON:-/usr/bin/python3}
# Decimal points in the figures, whatever the locale.
export LC_NUMERIC=C

bench_fail() {
  echo "error: $*" >&2
  exit 2
}

# Sets MORWICK_CLI: the given one, or a Release build in build/bench (built when missing or stale).
bench_ensure_cli() {
  if [ -n "${MORWICK_CLI:-}" ]; then
    # Absolute, since the scripts change directory before running it.
    MORWICK_CLI=$(command -v "$MORWICK_CLI") || bench_fail "MORWICK_CLI is not a program"
    case $MORWICK_CLI in /*) ;; *) MORWICK_CLI="$PWD/$MORWICK_CLI" ;; esac
    return
  fi
  local build="$bench_root/build/bench" log="$bench_out/build.log"
  mkdir -p "$bench_out"
  echo "Building morwick-cli (Release) in $build ..." >&2
  if ! { cmake -S "$bench_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_BUILD_GUI=OFF \
           -DMORWICK_BUILD_TESTS=OFF && cmake --build "$build" --target morwick-cli -j2; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    bench_fail "building morwick-cli failed (full log: $log)"
  fi
  MORWICK_CLI="$build/src/cli/morwick-cli"
}

# Fails unless `$MORWICK_CLI $1 --help` works, so that a missing command is said plainly.
bench_require_command() {
  "$MORWICK_CLI" "$1" --help >/dev/null 2>&1 ||
    bench_fail "'$MORWICK_CLI $1' does not work yet (its --help fails); set MORWICK_CLI to a stand-in to try the script"
}

# Prints the corpus folder to use: the argument, or bench/out/corpus, generated when absent.
bench_ensure_corpus() {
  local dir=${1:-}
  if [ -n "$dir" ]; then
    [ -d "$dir" ] || bench_fail "no corpus folder at $dir"
    (cd "$dir" && pwd)
    return
  fi
  if [ ! -d "$bench_out/corpus" ]; then
    echo "Generating the corpus into $bench_out (takes a minute) ..." >&2
    "$bench_python" "$bench_root/bench/corpus/generate_corpus.py" --out "$bench_out" >&2 ||
      bench_fail "generating the corpus failed"
  fi
  echo "$bench_out/corpus"
}

# Reads every file listed NUL-separated in $1, so that each measured run finds them in the page cache.
bench_warm_cache() {
  xargs -0 -s 2000000 -a "$1" cat >/dev/null
}

# bench_time_once STDERR_FILE command...: runs the command once with standard output discarded
# and standard error to STDERR_FILE; prints "wall_seconds peak_rss_kb cpu_seconds exit_status"
# (cpu: user + system time of the command and its children).
bench_time_once() {
  local err=$1 times status=0 line
  shift
  times=$(mktemp)
  /usr/bin/time -f '%e %M %U %S' -o "$times" "$@" >/dev/null 2>"$err" || status=$?
  line=$(tail -n 1 "$times")
  rm -f "$times"
  awk -v s="$status" '{ printf "%s %s %.2f %s\n", $1, $2, $3 + $4, s }' <<<"$line"
}

# bench_measure RUNS STDERR_FILE command...: prints "best_wall_seconds max_peak_rss_kb last_exit_status".
bench_measure() {
  local runs=$1 err=$2 best="" rss=0 i wall kb cpu status
  shift 2
  for ((i = 0; i < runs; i++)); do
    read -r wall kb cpu status < <(bench_time_once "$err" "$@")
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
    if [ "$kb" -gt "$rss" ]; then rss=$kb; fi
  done
  echo "$best $rss $status"
}

# bench_keep_best KEY WORK_DIR command...: one timed run of the command (its standard error in
# WORK_DIR/KEY.err); keeps the best wall and cpu seconds in the caller's associative arrays
# wall[KEY] and cpu[KEY], and the highest peak resident memory in MB in rss[KEY]. Fails when the
# command does.
bench_keep_best() {
  local key=$1 dir=$2 w kb c st
  shift 2
  read -r w kb c st < <(bench_time_once "$dir/$key.err" "$@")
  [ "$st" = 0 ] || { tail -n 5 "$dir/$key.err" >&2; bench_fail "$key exited with status $st"; }
  kb=$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  if [ -z "${wall[$key]:-}" ] || bench_less "$w" "${wall[$key]}"; then wall[$key]=$w; fi
  if [ -z "${cpu[$key]:-}" ] || bench_less "$c" "${cpu[$key]}"; then cpu[$key]=$c; fi
  if [ -z "${rss[$key]:-}" ] || bench_less "${rss[$key]}" "$kb"; then rss[$key]=$kb; fi
}

# bench_less A B: whether the number A is less than B.
bench_less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
