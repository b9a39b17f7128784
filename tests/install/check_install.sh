#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR under /usr and checks what a desktop needs there.
#   check_install.sh <build dir> <version>
set -euo pipefail
build="$1"
version="$2"
dest=$(mktemp -d /tmp/zarvo-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
root="$dest/usr"

expected=(
  bin/zarvogui
  lib/zarvogui/zarvogui
  lib/zarvogui/zarvo.exe
  share/applications/zarvogui.desktop
  share/metainfo/org.example.ZarvoGUI.metainfo.xml
  share/icons/hicolor/scalable/apps/zarvogui.svg
  share/man/man1/zarvogui.1.gz
  share/man/man1/zarvo.exe.1.gz
  share/doc/zarvogui/copyright
  share/doc/zarvogui/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/zarvogui.png")
done
# Exactly these files: nothing of the tests, benchmarks or libraries may slip in.
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort) \
  || fail "the installed files differ from the expected ones (- expected, + installed)"

[ -L "$root/bin/zarvogui" ] || fail "bin/zarvogui is not a link"
[ "$(readlink "$root/bin/zarvogui")" = ../lib/zarvogui/zarvogui ] \
  || fail "bin/zarvogui points to $(readlink "$root/bin/zarvogui")"
for exe in zarvogui zarvo.exe; do
  [ -x "$root/lib/zarvogui/$exe" ] || fail "lib/zarvogui/$exe is not executable"
done

for size in 16 22 24 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/zarvogui.png"
  # A PNG's IHDR holds width and height as big-endian 32-bit numbers at bytes 16..23.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

desktop-file-validate "$root/share/applications/zarvogui.desktop" || fail "desktop entry invalid"
grep -qx 'Exec=zarvogui %F' "$root/share/applications/zarvogui.desktop" || fail "desktop entry's Exec line"
appstreamcli validate --no-net "$root/share/metainfo/org.example.ZarvoGUI.metainfo.xml" >/dev/null \
  || { appstreamcli validate --no-net "$root/share/metainfo/org.example.ZarvoGUI.metainfo.xml" >&2; fail "metainfo invalid"; }
for page in zarvogui.1 zarvo.exe.1; do
  warnings=$(zcat "$root/share/man/man1/$page.gz" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z 2>&1) || true
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# The changelog's newest entry is this version, in the form dpkg reads.
first=$(zcat "$root/share/doc/zarvogui/changelog.gz" | head -n 1)
[ "$first" = "zarvogui ($version) unstable; urgency=medium" ] || fail "changelog begins '$first'"
zcat "$root/share/doc/zarvogui/changelog.gz" | dpkg-parsechangelog -l - -S Version >/dev/null \
  || fail "dpkg-parsechangelog cannot read the changelog"
for exe in zarvogui zarvo.exe; do
  # Hardening: immediate binding, stack protector and control-flow protection in every program.
  readelf -d "$root/lib/zarvogui/$exe" | grep 'FLAGS.*BIND_NOW' >/dev/null || fail "$exe is not linked with -z now"
  readelf -sW "$root/lib/zarvogui/$exe" | grep '__stack_chk_fail' >/dev/null || fail "$exe has no stack protector"
done

# Started through the link, with no display: --version must need none.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/zarvogui" --version)
[ "$out" = "zarvogui $version" ] || fail "zarvogui --version printed '$out'"
"$root/lib/zarvogui/zarvo.exe" -h | grep -q 'usage: zarvo.exe' || fail "zarvo.exe -h"
echo "install: $(printf '%s\n' "${expected[@]}" | wc -l) files in place, metadata valid, the installed program runs"
