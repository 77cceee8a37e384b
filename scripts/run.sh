#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the client's demo job
# against the embedded local peers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)" --target zorva
exec build/release/app/zorva "$@"
