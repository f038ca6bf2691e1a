#!/usr/bin/env bash
# Installs what building and testing Vandrel needs and is missing: Debian packages
# and the interface's npm packages from the lock file. Safe to run again: it does
# nothing when everything is there. Works as root or with sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libgl-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev zlib1g-dev
  libpugixml-dev libexpat1-dev libgumbo-dev libsodium-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format librsvg2-bin poppler-utils
  desktop-file-utils
  chromium xvfb xauth fonts-dejavu-core
  nodejs
)

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "bootstrap: installing packages needs root or sudo" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# Debian's own nodejs package comes without npm; use Debian's npm only then.
if ! command -v npm >/dev/null 2>&1; then
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null
fi

# The interface's build tools need Node.js 20.19 or newer.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "bootstrap: Node.js $(node --version) is too old; Vandrel's interface build needs 20.19 or newer" >&2
  exit 1
fi

# npm packages, only when the lock file changed since the last install.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "bootstrap: installing npm packages (npm ci)"
  npm ci --no-audit --no-fund --loglevel=error
fi
