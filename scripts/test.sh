#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: engine and host (GoogleTest),
# interface logic (Vitest), the real program end to end and pages in Chromium
# (Playwright), all through CTest, which ends with the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build
ctest --output-on-failure --timeout 1800 "$@"
