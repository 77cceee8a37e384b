#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the client against the
# embedded local service peer: its window on a display (or VNC), else --headless or --screens <folder>
# as asked; without a display and without either, the program says so in one line and runs the
# headless job.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)" --target zorva
exec build/release/app/zorva --login "$@"
