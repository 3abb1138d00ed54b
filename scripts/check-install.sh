#!/usr/bin/env bash
# Installs a built tree into a temporary DESTDIR, validates the desktop entry and the AppStream
# metainfo, starts the installed program offscreen (once with the XDG folders set, once with
# only HOME), checks that its database appears in the user's data folder and that nothing in
# the installed tree changed, and builds the Debian package.
# Usage: scripts/check-install.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")

need=()
command -v desktop-file-validate >/dev/null || need+=(desktop-file-utils)
command -v appstreamcli >/dev/null || need+=(appstream)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
prefix=$dest/usr
app_id=example.kestrion.Ventaro

desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"
for f in bin/ventaro libexec/ventaro/Updater share/ventaro/Help/VT3Help.html \
  share/ventaro/Images/BarNormal.png share/ventaro/History.rtf share/man/man1/ventaro.1.gz \
  share/icons/hicolor/scalable/apps/$app_id.svg share/icons/hicolor/256x256/apps/$app_id.png; do
  [ -f "$prefix/$f" ] || { echo "check-install: $f was not installed" >&2; exit 1; }
done

listing() { (cd "$dest" && find . -printf '%p %s %m %T@\n' | sort); }
before=$(listing)

# Starts the installed program with the given environment, waits for its database, ends it.
start_once() {
  local db=$1
  shift
  local run=$work/run
  mkdir -p -m 700 "$run"
  env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$run" "$@" \
    "$prefix/bin/ventaro" >"$work/out.txt" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    [ -s "$db" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  if [ ! -s "$db" ]; then
    echo "check-install: the installed program made no database at $db" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
}

home=$work/home
mkdir -p "$home"
start_once "$work/xdg-data/Ventaro/Data/Clients.db3" HOME="$home" \
  XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"
[ -d "$work/xdg-data/Ventaro/Backup" ] || { echo "check-install: no Backup folder" >&2; exit 1; }
[ -d "$work/xdg-config/Ventaro" ] || { echo "check-install: no settings folder" >&2; exit 1; }
[ -z "$(ls -A "$home")" ] || { echo "check-install: wrote into HOME despite XDG_*" >&2; exit 1; }

start_once "$home/.local/share/Ventaro/Data/Clients.db3" HOME="$home"
[ -d "$home/.config/Ventaro" ] || { echo "check-install: no ~/.config/Ventaro" >&2; exit 1; }

if [ "$before" != "$(listing)" ]; then
  echo "check-install: the installed tree changed:" >&2
  diff <(echo "$before") <(listing) >&2 || true
  exit 1
fi

# The Debian package, and what it holds.
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/ventaro_*.deb | head -n 1)
dpkg-deb --field "$deb" Package Version Depends
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/ventaro ./usr/share/applications/$app_id.desktop ./usr/share/ventaro/Help/VT3Help.html; do
  grep -q " $f\$" <<<"$contents" || { echo "check-install: $f is missing from $deb" >&2; exit 1; }
done
echo "check-install: installed tree untouched, data in the XDG folders, $(basename "$deb") built"
