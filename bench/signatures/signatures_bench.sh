#!/usr/bin/env bash
# Times what checking signatures costs, in one run: (a) `morwick-cli run` over registry
# deliveries signed with GOST R 34.10-2012 (sign_deliveries.py, real signatures made with
# OpenSSL's GOST engine) with the check against the same run without it
# (MORWICK_SIGNATURES=unchecked), both on two processors; (b) the check's digest of the large
# plan alone against `openssl dgst -md_gost12_256` over the same bytes. Checks that every
# signature came out valid, and prints the times, the ratios and the targets.
#
# Usage: bench/signatures/signatures_bench.sh [CORPUS_DIR]
#   CORPUS_DIR  the mixed corpus (default bench/out/corpus, generated when absent); the large
#               plan is the .xml file in CORPUS_DIR/../big/. The signed deliveries are made once
#               into bench/out/signed/ (a signature per document: a minute or two).
# Environment: RUNS (default 3), CPUS (the processors both runs are held to; default 0,1).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../corpus/bench_env.sh"

runs=${RUNS:-3}
cpus=${CPUS:-0,1}
corpus=$(bench_ensure_corpus "${1:-}")
big_dir="$(dirname "$corpus")/big"
signed="$bench_out/signed"
build="$bench_root/build/bench-signatures"

echo "Building morwick-cli and the digest driver (Release) in $build ..." >&2
{ cmake -S "$bench_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_BUILD_BENCH=ON \
    -DMORWICK_BUILD_GUI=OFF -DMORWICK_BUILD_TESTS=OFF &&
  cmake --build "$build" --target morwick-cli signature_digest_bench -j2; } >"$bench_out/signatures-build.log" 2>&1 ||
  bench_fail "building failed (full log: $bench_out/signatures-build.log)"
cli="$build/src/cli/morwick-cli"
digest="$build/bench/signature_digest_bench"

if [ ! -f "$signed/done" ] || [ "$corpus" -nt "$signed/done" ]; then
  rm -rf "$signed/corpus" "$signed/big"
  echo "Signing the corpus as deliveries into $signed ..." >&2
  "$bench_python" "$here/sign_deliveries.py" "$corpus" "$signed/corpus" "$signed/signer" >&2
  touch "$signed/done"
fi
big=$(find "$big_dir" -maxdepth 1 -name '*.xml' 2>/dev/null | head -n 1)
if [ -n "$big" ] && [ ! -f "$signed/big.xml.sig" ]; then
  openssl cms -engine gost -sign -binary -outform DER -in "$big" -signer "$signed/signer/signer.crt" \
    -inkey "$signed/signer/signer.key" -md md_gost12_256 -out "$signed/big.xml.sig" 2>/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "morwick-cli: $cli"
echo "signed: $signed/corpus ($(find "$signed/corpus" -type f -name '*.zip' | wc -l) deliveries," \
  "$(du -sb "$signed/corpus" | awk '{ printf "%.1f", $1 / 1e6 }') MB)"
echo "runs held to processors $cpus; best of $runs rounds, page cache warm; wall and cpu (user + system) seconds"
echo "load average before: $(cut -d" " -f1-3 /proc/loadavg) (other work on the machine skews the figures)"
echo

# Every signature must come out valid, and the run without the check must check none.
"$cli" run "$signed/corpus" --results "$work/check" >/dev/null 2>&1 || true
grep -q "^- Подписей не подтвердили документ: 0" "$work/check/processing_report.txt" ||
  bench_fail "the run with the check found signatures that are not valid"
echo "every signature valid: $(sed -n 's/^- Подписей действительны: //p' "$work/check/processing_report.txt")"
MORWICK_SIGNATURES=unchecked "$cli" run "$signed/corpus" --results "$work/uncheck" >/dev/null 2>&1 || true
! grep -q "Подписей действительны" "$work/uncheck/processing_report.txt" ||
  bench_fail "the run without the check checked signatures"
if [ -n "$big" ]; then
  [ "$("$digest" "$big" "$signed/big.xml.sig")" = "действительна" ] || bench_fail "the large plan's signature is not valid"
fi
echo

declare -A wall cpu rss
# A run into a results folder of its own each time: a run into earlier results keeps their copies.
cat >"$work/fresh_run.sh" <<RUN
rm -rf "$work/results"
exec taskset -c "$cpus" "$cli" run "$signed/corpus" --results "$work/results"
RUN

find "$signed/" -type f -print0 >"$work/all.list"
bench_warm_cache "$work/all.list"
[ -n "$big" ] && cat "$big" >/dev/null
# The two take turns in every round, so that a change in the machine's load falls on both.
for ((round = 1; round <= runs; round++)); do
  bench_keep_best checked "$work" bash "$work/fresh_run.sh"
  bench_keep_best unchecked "$work" env MORWICK_SIGNATURES=unchecked bash "$work/fresh_run.sh"
  if [ -n "$big" ]; then
    bench_keep_best digest "$work" "$digest" "$big" "$signed/big.xml.sig"
    bench_keep_best openssl "$work" openssl dgst -engine gost -md_gost12_256 "$big"
  fi
done

row() { printf '%-44s %10s %10s\n' "$@"; }
row "measure" "wall s" "cpu s"
row "run with the check" "${wall[checked]}" "${cpu[checked]}"
row "run without it (MORWICK_SIGNATURES=unchecked)" "${wall[unchecked]}" "${cpu[unchecked]}"
if [ -n "${wall[digest]:-}" ]; then
  row "large plan ($(du -m "$big" | cut -f1) MB): the check's digest" "${wall[digest]}" "${cpu[digest]}"
  row "large plan: openssl dgst -md_gost12_256" "${wall[openssl]}" "${cpu[openssl]}"
fi
echo

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
verdict() { awk -v m="$1" -v l="$2" 'BEGIN { print (m <= l) ? "PASS" : "MISS" }'; }
check() { printf '%-44s %10s %10s %6s\n' "$@"; }
check "ratio" "measured" "target" ""
r=$(ratio "${wall[checked]}" "${wall[unchecked]}")
check "run: with the check / without, wall" "$r" "<= 1.30" "$(verdict "$r" 1.30)"
check "run: with the check / without, cpu" "$(ratio "${cpu[checked]}" "${cpu[unchecked]}")" "-" ""
if [ -n "${wall[digest]:-}" ]; then
  check "digest: the check's / openssl dgst, wall" "$(ratio "${wall[digest]}" "${wall[openssl]}")" "-" ""
fi
