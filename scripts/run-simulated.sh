#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the editor (only the editor: no tests, no
# benchmarks), and starts it on the simulated pedal. Arguments are passed on to the editor.
# Without a display of its own (a headless machine) it runs on a virtual display, Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh gravoc-editor
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # xvfb-run picks a free display and an authority file of its own; both are printed, so that
  # another shell can look at the window (see the README: a screenshot, or a VNC viewer).
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    cat >&2 <<NOTE
run-simulated: this machine has no display, so the editor runs on a virtual one (Xvfb),
run-simulated: display $DISPLAY. To see it from another shell, take a screenshot:
run-simulated:   DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root editor.png
run-simulated: or serve it to a VNC viewer:
run-simulated:   x11vnc -display $DISPLAY -auth $XAUTHORITY -localhost -once
run-simulated: Press Ctrl+C to stop it.
NOTE
    exec build/src/gravoc-editor --simulate "$@"' run-simulated "$@"
fi
exec build/src/gravoc-editor --simulate "$@"
