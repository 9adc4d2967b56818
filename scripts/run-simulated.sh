#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the editor (only the editor: no tests, no
# benchmarks), and starts it on the simulated pedal. Arguments are passed on to the editor.
# Without a display of its own (a headless machine) it runs on a virtual display, Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh gravoc-editor
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'NOTE'
run-simulated: this machine has no display, so the editor runs on a virtual one (Xvfb) that
run-simulated: you cannot see. Run this command on a desktop to see its window.
run-simulated: Press Ctrl+C to stop it.
NOTE
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/src/gravoc-editor --simulate "$@"
fi
exec build/src/gravoc-editor --simulate "$@"
