#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and starts the editor on the simulated pedal.
# Without a display of its own (a headless machine) it starts a virtual one with Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/src/gravoc-editor --simulate "$@"
fi
exec build/src/gravoc-editor --simulate "$@"
