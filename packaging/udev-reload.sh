#!/bin/sh
# Maintainer script of the Gravoc Editor package: has udev read the pedal's rule again and apply
# it to a pedal already plugged in. Where udev is not running (a container, a chroot) it does
# nothing and never fails the installation.
set -e
if command -v udevadm >/dev/null 2>&1 && [ -S /run/udev/control ]; then
  udevadm control --reload-rules >/dev/null 2>&1 || true
  udevadm trigger --subsystem-match=tty --attr-match=idVendor=0403 >/dev/null 2>&1 || true
  udevadm trigger --subsystem-match=usb --attr-match=idVendor=0403 >/dev/null 2>&1 || true
  # The bridge's latency timer lives on its usb-serial device, which has no vendor of its own:
  # the rule picks the pedal's among them.
  udevadm trigger --subsystem-match=usb-serial >/dev/null 2>&1 || true
fi
exit 0
