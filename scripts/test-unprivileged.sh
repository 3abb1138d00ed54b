#!/usr/bin/env bash
# Runs the tests of read-only and unreadable files and folders as a user that permission bits
# bind. Run as root (as CI is), they would only skip: the superuser reads and writes anything.
# As a normal user it runs them as that user. Usage: scripts/test-unprivileged.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
# Every test that skips when permissions do not bind.
filter='BackupTest.unreadableDatabase*:ClientStoreOpen.ReadOnly*:IniTest.ReadOnlyOrUnreadable*'
filter+=':IniGroup.Unwritable*'
programs=(test_core test_backup)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # The programs are copied where the unprivileged user can reach them, whatever the
  # permissions of the folder the tree was cloned into.
  for p in "${programs[@]}"; do cp "$build/tests/$p" "$work/"; done
  chown -R nobody:nogroup "$work"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work" TMPDIR="$work")
  dir=$work
else
  dir=$build/tests
fi

status=0
for p in "${programs[@]}"; do
  log=$work/$p.log
  if ! (cd "$work" && "${as_user[@]}" "$dir/$p" --gtest_filter="$filter" >"$log" 2>&1); then
    status=1
  fi
  ran=$(grep -c '^\[       OK \]' "$log" || true)
  skipped=$(grep -c '^\[  SKIPPED \]' "$log" || true)
  echo "$p: $ran passed, $skipped skipped as $(if [ ${#as_user[@]} -gt 0 ]; then echo nobody; else id -un; fi)"
  if [ "$skipped" -gt 0 ] || [ "$ran" -eq 0 ] || [ $status -ne 0 ]; then
    status=1
    cat "$log"
  fi
done
exit $status
