#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the C++ files of src/ with the build's compile database and
# fails on any finding. Usage: scripts/tidy.sh [build-dir] [--changed <git-ref>]
#   --changed <ref>: only the files of src/ changed since <ref>, plus src/core and src/gui.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then dir=$1; shift; fi
since=""
if [ "${1:-}" = "--changed" ]; then since=${2:?--changed needs a git ref}; fi
[ -f "$dir/compile_commands.json" ] || { echo "tidy: no $dir/compile_commands.json (build first)"; exit 1; }
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
[ -n "$runner" ] || { echo "tidy: run-clang-tidy not found"; exit 1; }

if [ -n "$since" ]; then
  mapfile -t files < <({ git diff --name-only "$since" -- 'src/*.cpp'; git ls-files 'src/core/*.cpp' 'src/gui/*.cpp'; } | sort -u)
else
  mapfile -t files < <(git ls-files 'src/*.cpp')
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$PWD/$f"); done
[ ${#existing[@]} -gt 0 ] || { echo "tidy: nothing to check"; exit 0; }
# run-clang-tidy takes regular expressions; the absolute paths are matched whole.
regexes=()
for f in "${existing[@]}"; do regexes+=("^$(printf '%s' "$f" | sed 's/[.[\*^$+?(){}|]/\\&/g')\$"); done
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# The build's GCC-only flags (-Wno-error=restrict) are unknown to clang: not a finding.
"$runner" -p "$dir" -j "${VENTARO_TIDY_JOBS:-2}" -quiet -extra-arg=-Wno-unknown-warning-option "${regexes[@]}" >"$log" 2>&1 || status=$?
# Keep the findings and drop the progress lines and the counts of suppressed warnings.
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
grep -E "(warning|error):" "$log" | sort -u || true
if [ $status -ne 0 ] || grep -qE "(warning|error):" "$log"; then
  echo "tidy: findings in ${#existing[@]} files"
  exit 1
fi
echo "tidy: ${#existing[@]} files clean"
