#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only those missing).
# --fuzz adds clang and its libFuzzer runtime (scripts/fuzz.sh and the sanitizer build of CI).
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 qt6-qpa-plugins
  libsqlite3-dev sqlite3 zlib1g-dev libminizip-dev libutf8proc-dev libssl-dev libcurl4-openssl-dev
  libexpat1-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core xdg-utils
  xvfb xauth zip unzip
  python3-icalendar python3-vobject khard dbus
  radicale python3-requests gnome-keyring
)
if [ "${1:-}" = "--fuzz" ]; then PACKAGES+=(clang libclang-rt-dev); fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
