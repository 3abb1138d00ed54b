#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer, runs each over its seed corpus,
# then fuzzes each for a fixed time and prints executions and coverage per target.
#
#   scripts/fuzz.sh                      # every target, 10 s each (what CI runs)
#   FUZZ_SECONDS=300 scripts/fuzz.sh     # longer
#   scripts/fuzz.sh fuzz_rtf fuzz_help   # some targets only
#
# FUZZ_BUILD_DIR (default build-fuzz) is the build folder (one configured with -DVENTARO_FUZZ=ON
# is used as it is); the corpus grown by a run is kept in
# $FUZZ_BUILD_DIR/corpus/<name> (the seeds in tests/fuzz/corpus/ are never changed) and an input
# that fails is saved as $FUZZ_BUILD_DIR/artifacts/<target>-crash-... . FUZZ_JOBS runs that
# many targets at once (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null; then scripts/deps.sh --fuzz; fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi
# A folder already configured for fuzzing (CI's sanitizer build, which also builds the tests) is
# used as it is; otherwise a build of the fuzz targets alone.
if ! grep -q '^VENTARO_FUZZ:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVENTARO_FUZZ=ON -DVENTARO_TESTS=OFF -DVENTARO_BENCH=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$dir" --target fuzz_targets --parallel "$(nproc)"

if [ $# -gt 0 ]; then targets=("$@"); else
  mapfile -t targets < <(cd "$dir/fuzz" && ls fuzz_* | sort)
fi
mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/logs"
# The targets write their input to files: on a memory file system that costs no disk syncs.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local target=$1 name=${1#fuzz_}
  local seeds=tests/fuzz/corpus/$name work=$dir/corpus/$name log=$dir/logs/$1.log
  [ -d "$seeds" ] || { echo "$target: no seed corpus in $seeds" >"$log"; return 1; }
  mkdir -p "$work"
  # Seeds too large to keep in the repository are made here: a card folded 400,000 times, which
  # must be read (linearly) within the time limit like any other seed.
  local made=()
  if [ "$name" = vcard ]; then
    made=("$dir/made/$name")
    mkdir -p "${made[0]}"
    [ -f "${made[0]}/folds400k.vcf" ] || python3 -c 'import sys; sys.stdout.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Folded\r\nNOTE:" + "x\r\n " * 400000 + "y\r\nEND:VCARD\r\n")' >"${made[0]}/folds400k.vcf"
  fi
  # Every seed once, then the time-boxed run that adds what it finds to the working corpus.
  "$dir/fuzz/$target" -runs=0 -timeout=10 -artifact_prefix="$dir/artifacts/$target-" "$seeds" \
    "${made[@]}" >"$log" 2>&1 || return 1
  "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$target-" "$work" "$seeds" >>"$log" 2>&1 || return 1
}

failed=0
pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  ( run_one "$t" && echo ok >"$dir/logs/$t.status" || echo failed >"$dir/logs/$t.status" ) &
  pids+=($!)
done
wait

printf '%-24s %8s %12s %8s %8s %8s\n' target result executions cov ft corpus
for t in "${targets[@]}"; do
  log=$dir/logs/$t.log
  status=$(cat "$dir/logs/$t.status" 2>/dev/null || echo failed)
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}' || true)
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  corp=$(ls "$dir/corpus/${t#fuzz_}" 2>/dev/null | wc -l)
  printf '%-24s %8s %12s %8s %8s %8s\n' "$t" "$status" "${execs:--}" "${cov:--}" "${ft:--}" "$corp"
  if [ "$status" != ok ]; then
    failed=1
    echo "---- $log" && tail -40 "$log"
  fi
done
exit $failed
