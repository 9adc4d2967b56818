#!/usr/bin/env bash
# Installs the built editor into a scratch folder, validates the installed desktop entry and
# AppStream data, makes the Debian package with CPack and checks what it holds.
# Usage: check-package.sh BUILD_DIR
set -uo pipefail

build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done

# 1. cmake --install: the files land in their places under the prefix.
root="$scratch/root"
cmake --install "$build" --prefix "$root" >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }
desktop="$root/share/applications/gravoc-editor.desktop"
metainfo="$root/share/metainfo/io.github.gravoc.editor.metainfo.xml"
rules="$root/lib/udev/rules.d/70-gravoc-pedal.rules"
for f in "$root/bin/gravoc-editor" "$desktop" "$metainfo" "$rules" \
         "$root/share/icons/hicolor/scalable/apps/gravoc-editor.svg"; do
  [ -f "$f" ] && pass "installed ${f#"$root"/}" || fail "not installed: ${f#"$root"/}"
done
[ -x "$root/bin/gravoc-editor" ] || fail "gravoc-editor is not executable"

if out="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$out" ]; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate: $out"
fi
grep -qx 'Categories=.*AudioVideo;.*Audio;.*Music;.*' "$desktop" || fail "desktop entry categories"
grep -qx 'Exec=gravoc-editor' "$desktop" || fail "desktop entry Exec"
grep -qx 'Icon=gravoc-editor' "$desktop" || fail "desktop entry Icon"
if out="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)"; then
  pass "appstreamcli validate"
else
  fail "appstreamcli validate: $out"
fi
grep -q '<launchable type="desktop-id">gravoc-editor.desktop</launchable>' "$metainfo" \
  || fail "metainfo does not launch gravoc-editor.desktop"
grep -q "<release version=\"$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")\"" \
  "$metainfo" || fail "metainfo release is not the project version"
# The rule tags the pedal's bridge for the seat's user; no group, no world-writable mode.
if grep -Eq '^SUBSYSTEM=="tty", ATTRS\{idVendor\}=="0403", ATTRS\{idProduct\}=="6015", TAG\+="uaccess"$' "$rules" \
   && ! grep -Eq 'GROUP=|MODE=' "$rules"; then
  pass "udev rule tags 0403:6015 with uaccess"
else
  fail "udev rule: $(cat "$rules")"
fi

# 2. cpack -G DEB from the build tree's CPack configuration, into the scratch folder.
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg") \
  >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/pkg/gravoc-editor_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls -R "$scratch/pkg"; echo "FAIL: no single .deb"; exit 1; }
deb="${debs[0]}"
pass "made $(basename "$deb")"

# The files and their places: exactly these, owned by root, the program executable.
dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c"
files="$(awk '$1 !~ /^d/ {print $NF}' "$scratch/contents" | sort)"
expected="$(printf '%s\n' \
  ./usr/bin/gravoc-editor \
  ./usr/lib/udev/rules.d/70-gravoc-pedal.rules \
  ./usr/share/applications/gravoc-editor.desktop \
  ./usr/share/icons/hicolor/scalable/apps/gravoc-editor.svg \
  ./usr/share/metainfo/io.github.gravoc.editor.metainfo.xml | sort)"
if [ "$files" = "$expected" ]; then pass "package files"; else
  fail "package files:"; diff <(echo "$expected") <(echo "$files"); fi
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/gravoc-editor$' "$scratch/contents" \
  || fail "gravoc-editor mode or owner: $(grep gravoc-editor$ "$scratch/contents")"
grep -Eq '^-rw-r--r-- root/root .* \./usr/lib/udev/rules.d/70-gravoc-pedal.rules$' "$scratch/contents" \
  || fail "udev rule mode or owner"

# The dependencies come from dpkg-shlibdeps: Qt's libraries with versions, and the C library.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
names="$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")"
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib"
done
grep -Eq 'libqt6core6 \(>= 6' <<<"$depends" || fail "Depends names no Qt version"
[ "$(dpkg-deb -f "$deb" Package)" = gravoc-editor ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"

# The maintainer scripts reload udev's rules and never fail where udev is not running.
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst postrm; do
  s="$scratch/control/$script"
  if [ ! -x "$s" ]; then fail "$script missing or not executable"; continue; fi
  sh -n "$s" || fail "$script is not valid sh"
  grep -q 'udevadm control --reload-rules' "$s" || fail "$script does not reload the rules"
  grep -q 'udevadm trigger --subsystem-match=tty --attr-match=idVendor=0403' "$s" \
    || fail "$script does not trigger the pedal's port"
  # A room with no udev: a fake udevadm that would fail, and no control socket.
  mkdir -p "$scratch/fakebin"
  printf '#!/bin/sh\necho called >>"%s/udevadm-calls"\nexit 1\n' "$scratch" >"$scratch/fakebin/udevadm"
  chmod +x "$scratch/fakebin/udevadm"
  if [ -S /run/udev/control ]; then
    echo "note: udev runs here; $script's no-udev path is checked by its test alone"
  elif PATH="$scratch/fakebin:$PATH" sh "$s" configure && [ ! -e "$scratch/udevadm-calls" ]; then
    pass "$script succeeds without udev"
  else
    fail "$script fails or calls udevadm without udev"
  fi
done

[ "$failures" -eq 0 ] && echo "package test: all checks passed" || echo "package test: $failures failed"
exit $((failures > 0))
