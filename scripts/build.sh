#!/usr/bin/env bash
# Sets up (bootstrap), configures and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake --preset default >/dev/null
fi
cmake --build --preset default -- -j"$(nproc)"
