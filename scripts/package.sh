#!/usr/bin/env bash
# Builds the editor, gravoc, their manual pages and gravoc's completion, and makes the Debian
# package, build/gravoc-editor_<version>_<arch>.deb (install it with:
# sudo apt install ./build/gravoc-editor_*.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh gravoc-installables
(cd build && cpack --config CPackConfig.cmake -G DEB)
ls -1 build/gravoc-editor_*.deb
