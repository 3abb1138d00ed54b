#!/usr/bin/env bash
# Starts the program on a display of its own with the accessibility bus and walks what a screen
# reader sees (scripts/a11y-check.py): the main window, then the contact form of the first
# client. Needs xvfb, xdotool, at-spi2-core and python3-pyatspi (Debian).
#   scripts/a11y-check.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build}/Ventaro/ventaro
[ -x "$exe" ] || { echo "a11y-check: no $exe (build first)"; exit 1; }
if [ -z "${VT_A11Y_INNER:-}" ]; then
  export VT_A11Y_INNER=1
  exec dbus-run-session -- "$0" "$@"
fi
display=:${VT_A11Y_DISPLAY:-97}
data=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$data"' EXIT
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
export DISPLAY=$display
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
sleep 2
/usr/libexec/at-spi2-registryd >/dev/null 2>&1 &
sleep 1
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$exe" --data "$data" >/dev/null 2>&1 &
sleep 5
# The contact form of a new client (the toolbar's New), walked beside the main window.
main=$(xdotool search --onlyvisible --name "Ventaro" | head -1)
xdotool mousemove --window "$main" 22 43 click 1
sleep 2
/usr/bin/python3 scripts/a11y-check.py
