#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop
# needs: the programs, a valid desktop entry, valid AppStream metadata, the
# icon in the hicolor theme, the manual pages and the package documents.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check_install: $*" >&2; exit 1; }
for f in bin/quillmoor bin/quillmoor-service \
         share/applications/quillmoor.desktop share/metainfo/cn.quillmoor.Quillmoor.metainfo.xml \
         share/icons/hicolor/scalable/apps/quillmoor.svg share/man/man1/quillmoor.1.gz \
         share/man/man1/quillmoor-service.1.gz share/doc/quillmoor/copyright; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/quillmoor.png"
  [ -s "$png" ] || fail "no ${size}x${size} icon"
  file "$png" | grep -q "${size} x ${size}" || fail "the ${size}x${size} icon has another size: $(file "$png")"
done
desktop-file-validate "$prefix/share/applications/quillmoor.desktop" || fail "desktop entry not valid"
grep -q '^Name\[zh_CN\]=岚舟$' "$prefix/share/applications/quillmoor.desktop" || fail "no Chinese name"
grep -q '^Categories=Education;$' "$prefix/share/applications/quillmoor.desktop" || fail "not in Education"
appstreamcli validate --no-net "$prefix/share/metainfo/cn.quillmoor.Quillmoor.metainfo.xml" || fail "metainfo not valid"
zcat "$prefix/share/man/man1/quillmoor.1.gz" | grep -qF 'server\-rest' || fail "manual page incomplete"
"$prefix/bin/quillmoor" --version | grep -qx '1.63' || fail "the installed client does not start"
# Without any display (over SSH): --help and --version answer, a start ends
# with one clear line and status 1 instead of the toolkit's abort.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
nodisplay "$prefix/bin/quillmoor" --help | grep -q -- '--server-rest' || fail "--help needs a display"
nodisplay "$prefix/bin/quillmoor" --version | grep -qx '1.63' || fail "--version needs a display"
status=0
message="$(nodisplay "$prefix/bin/quillmoor" 2>&1 >/dev/null)" || status=$?
[ "$status" -eq 1 ] || fail "a start without a display ended with status $status"
echo "$message" | grep -q 'no graphical display' || fail "a start without a display says: $message"
"$prefix/bin/quillmoor-service" --help | grep -q -- '--rest-port' || fail "the installed service does not start"
echo "check_install: all installed files are in place and valid"
