#!/usr/bin/env bash
# Sets everything up, builds, and starts Vandrel. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bin/vandrel "$@"
