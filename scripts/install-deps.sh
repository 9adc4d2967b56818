#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the editor need.
# Safe to run more than once: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  # Keeps compiled objects between builds: a build of a tree built before takes seconds.
  ccache
  pkg-config
  qt6-base-dev
  qt6-base-dev-tools
  qt6-serialport-dev
  libqt6serialport6
  qt6-qpa-plugins
  libgl-dev
  libx11-dev
  xvfb
  xauth
  x11-utils
  xdotool
  fonts-dejavu-core
  # The windows' designed fonts: Liberation Sans stands in for Arial, Wine's Tahoma for Tahoma.
  fonts-liberation2
  fonts-wine
  # Tests only: makes the WAV files that the impulse-response loader's tests read.
  sox
  # Tests only: the reference host of the serial bootloader, run against the simulated pedal.
  stm32flash
  # Tests only: objcopy, whose reading of Intel HEX the firmware file reader is compared with.
  binutils
  # Tests only: checks what gravoc --json writes against the JSON Schema the package ships.
  python3-jsonschema
  # The Debian package (scripts/package.sh) and its test: dpkg-shlibdeps works out the package's
  # dependencies; the validators of the desktop entry and the AppStream data.
  dpkg-dev
  desktop-file-utils
  appstream
  # The manual pages and gravoc's bash completion, made at build time from the programs' --help
  # (help2man, and a Python script for what help2man does not do); their tests render the pages
  # (man-db, groff-base), load the completion (bash-completion) and check the package (lintian).
  help2man
  python3
  man-db
  groff-base
  bash-completion
  lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Let fontconfig find the designed font families (see the file's own comment).
fontconf="$(dirname "$0")/fontconfig/65-gravoc-design-fonts.conf"
if ! cmp -s "$fontconf" /etc/fonts/conf.d/65-gravoc-design-fonts.conf; then
  $SUDO install -m 644 "$fontconf" /etc/fonts/conf.d/65-gravoc-design-fonts.conf
  $SUDO fc-cache
  echo "install-deps: fontconfig maps the designed fonts"
fi
