#!/usr/bin/env bash
# Installs the built programs into a scratch folder, validates the installed desktop entry and
# AppStream data, renders the manual pages and checks that they name every command and option of
# the programs' help, makes the Debian package with CPack, checks what it holds and has lintian
# check it.
# Usage: check-package.sh BUILD_DIR
set -uo pipefail

build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli man lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done

# 1. cmake --install: the files land in their places under the prefix.
root="$scratch/root"
cmake --install "$build" --prefix "$root" >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }
desktop="$root/share/applications/gravoc-editor.desktop"
metainfo="$root/share/metainfo/io.github.gravoc.editor.metainfo.xml"
rules="$root/lib/udev/rules.d/70-gravoc-pedal.rules"
man1="$root/share/man/man1"
completion="$root/share/bash-completion/completions/gravoc"
fontconf="$root/share/fontconfig/conf.avail/65-gravoc-design-fonts.conf"
for f in "$root/bin/gravoc-editor" "$root/bin/gravoc" "$desktop" "$metainfo" "$rules" \
         "$root/share/icons/hicolor/scalable/apps/gravoc-editor.svg" \
         "$man1/gravoc.1.gz" "$man1/gravoc-editor.1.gz" "$completion" "$fontconf" \
         "$root/share/doc/gravoc-editor/copyright" "$root/share/doc/gravoc-editor/changelog.gz"; do
  [ -f "$f" ] && pass "installed ${f#"$root"/}" || fail "not installed: ${f#"$root"/}"
done
[ -x "$root/bin/gravoc-editor" ] || fail "gravoc-editor is not executable"
[ -x "$root/bin/gravoc" ] || fail "gravoc is not executable"
# Under a prefix other than /usr, nothing is put in the system's /etc/fonts.
[ ! -e "$root/etc" ] || fail "cmake --install wrote $(find "$root/etc")"
cmp -s "$fontconf" "$(dirname "$0")/../../scripts/fontconfig/65-gravoc-design-fonts.conf" \
  || fail "installed fontconfig file differs from scripts/fontconfig's"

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
# It sets the bridge's latency timer to 1 ms and keeps ModemManager off the pedal's port, with the
# same match.
if grep -Eq '^SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTRS\{idVendor\}=="0403", ATTRS\{idProduct\}=="6015", ATTR\{latency_timer\}="1"$' "$rules" \
   && grep -Eq '^SUBSYSTEM=="tty", ATTRS\{idVendor\}=="0403", ATTRS\{idProduct\}=="6015", ENV\{ID_MM_DEVICE_IGNORE\}="1"$' "$rules"; then
  pass "udev rule sets the latency timer and keeps ModemManager away"
else
  fail "udev rule lacks the latency timer or ModemManager's ignore: $(cat "$rules")"
fi

# 2. The manual pages: compressed as Debian wants them (gzip -9n: the same bytes again), rendered by
# man with no warning (as lintian renders them), and naming what the programs' help names.
for page in "$man1/gravoc.1.gz" "$man1/gravoc-editor.1.gz" "$root/share/doc/gravoc-editor/changelog.gz"; do
  [ -f "$page" ] || continue
  cmp -s "$page" <(gzip -dc "$page" | gzip -9n) || fail "$(basename "$page") is not gzip -9n"
done
rendered() { LC_ALL=C.UTF-8 MANWIDTH=200 man --nh --nj -l "$1" 2>/dev/null; }
for page in "$man1/gravoc.1.gz" "$man1/gravoc-editor.1.gz"; do
  [ -f "$page" ] || continue
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
              man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] && pass "man -l $(basename "$page") without warnings" \
    || fail "man -l $(basename "$page"): $warnings"
  text="$(rendered "$page")"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$(basename "$page") has no $section"
  done
  lexgrog "$page" >/dev/null 2>&1 || fail "$(basename "$page"): no whatis entry (lexgrog)"
done
gravoc_help="$("$root/bin/gravoc" --help)"
gravoc_page="$(rendered "$man1/gravoc.1.gz")"
# Every command is a term of the page's list and has its own subsection, with its own usage;
# every option of the program and of a command is named.
commands="$(awk '/^Commands:/ {on = 1; next} /^$/ {on = 0} on && /^  [a-z]/ && !seen[$1]++ {print $1}' <<<"$gravoc_help")"
for command in $commands; do
  grep -Eq "^ {7}$command( |$)" <<<"$gravoc_page" || fail "gravoc.1 does not list $command"
  [ "$command" = help ] && continue
  grep -qx "   gravoc $command" <<<"$gravoc_page" || fail "gravoc.1 has no section on $command"
  usage="$("$root/bin/gravoc" "$command" --help | sed -n '1s/^Usage: //p')"
  grep -qF -- "$usage" <<<"$gravoc_page" || fail "gravoc.1 does not show the usage: $usage"
  for option in $("$root/bin/gravoc" "$command" --help | grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u); do
    grep -qF -- "$option" <<<"$gravoc_page" || fail "gravoc.1 does not name $option"
  done
done
[ -n "$commands" ] && pass "gravoc.1 covers: ${commands//$'\n'/ }" || fail "gravoc --help lists no commands"
editor_page="$(rendered "$man1/gravoc-editor.1.gz")"
for option in $("$root/bin/gravoc-editor" --help | grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u); do
  grep -qF -- "$option" <<<"$editor_page" || fail "gravoc-editor.1 does not name $option"
done

# 3. cpack -G DEB from the build tree's CPack configuration, into the scratch folder.
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg") \
  >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/pkg/gravoc-editor_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls -R "$scratch/pkg"; echo "FAIL: no single .deb"; exit 1; }
deb="${debs[0]}"
pass "made $(basename "$deb")"

# The files and their places: exactly these, owned by root, the programs executable. The
# fontconfig file is switched on, as Debian's font packages do it, by a link in /etc/fonts/conf.d.
dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c"
files="$(grep -v '^d' "$scratch/contents" | sed -E 's/^([^ ]+ +){5}//' | sort)"
expected="$(printf '%s\n' \
  './etc/fonts/conf.d/65-gravoc-design-fonts.conf -> /usr/share/fontconfig/conf.avail/65-gravoc-design-fonts.conf' \
  ./usr/bin/gravoc \
  ./usr/bin/gravoc-editor \
  ./usr/lib/udev/rules.d/70-gravoc-pedal.rules \
  ./usr/share/bash-completion/completions/gravoc \
  ./usr/share/doc/gravoc-editor/changelog.gz \
  ./usr/share/doc/gravoc-editor/copyright \
  ./usr/share/fontconfig/conf.avail/65-gravoc-design-fonts.conf \
  ./usr/share/gravoc/gravoc-output.schema.json \
  ./usr/share/man/man1/gravoc-editor.1.gz \
  ./usr/share/man/man1/gravoc.1.gz \
  ./usr/share/applications/gravoc-editor.desktop \
  ./usr/share/icons/hicolor/scalable/apps/gravoc-editor.svg \
  ./usr/share/metainfo/io.github.gravoc.editor.metainfo.xml | sort)"
if [ "$files" = "$expected" ]; then pass "package files"; else
  fail "package files:"; diff <(echo "$expected") <(echo "$files"); fi
for program in gravoc-editor gravoc; do
  grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" "$scratch/contents" \
    || fail "$program mode or owner: $(grep "/$program\$" "$scratch/contents")"
done
grep -Eq '^-rw-r--r-- root/root .* \./usr/lib/udev/rules.d/70-gravoc-pedal.rules$' "$scratch/contents" \
  || fail "udev rule mode or owner"

# The dependencies come from dpkg-shlibdeps: Qt's libraries with versions, and the C library.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
names="$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")"
# The fonts the windows are drawn with are the Debian packages scripts/install-deps.sh installs.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 \
           fonts-liberation2 fonts-wine; do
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

# The changelog's newest entry is this version.
gzip -dc "$root/share/doc/gravoc-editor/changelog.gz" >"$scratch/changelog"
changelog_version="$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)"
[ "$changelog_version" = "$(dpkg-deb -f "$deb" Version)" ] \
  || fail "changelog.gz is at $changelog_version, the package at $(dpkg-deb -f "$deb" Version)"

# 4. lintian: no error, no warning, and of its notes only those listed here, each with the reason
# it stays:
#  - binary-has-unneeded-section .comment: CPack strips the programs with a plain strip, which
#    keeps the compiler's version string; it costs a few dozen bytes.
lintian_out="$(lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges')"
echo "$lintian_out" | sed 's/^/lintian: /'
unexpected="$(grep -E '^[EWI]: ' <<<"$lintian_out" \
  | grep -Ev '^I: gravoc-editor: binary-has-unneeded-section \.comment ')"
[ -z "$unexpected" ] && pass "lintian: no error, no warning, no unexpected note" \
  || fail "lintian: $unexpected"

[ "$failures" -eq 0 ] && echo "package test: all checks passed" || echo "package test: $failures failed"
exit $((failures > 0))
