#!/usr/bin/env bash
# The style checks CTest runs: `cpp` (clang-format over the engine, the host and the
# command-line tool), `format` (Prettier over the interface, tests and style sheets) and
# `lint` (ESLint over the interface). Each prints what is off and exits non-zero.
# `./scripts/check-style.sh fix` formats the tree in place.
set -euo pipefail
cd "$(dirname "$0")/.."

cpp_files() {
  find core host cli \( -name '*.cpp' -o -name '*.hpp' \) -not -path '*/fuzz/corpus/*' -print0 | sort -z
}

case "${1:-}" in
  cpp) cpp_files | xargs -0 clang-format --dry-run --Werror ;;
  format) node node_modules/prettier/bin/prettier.cjs --check --log-level warn ui tests assets eslint.config.js ;;
  lint) node node_modules/eslint/bin/eslint.js ui ;;
  fix)
    cpp_files | xargs -0 clang-format -i
    node node_modules/prettier/bin/prettier.cjs --write --log-level warn ui tests assets eslint.config.js
    ;;
  *)
    echo "usage: scripts/check-style.sh cpp|format|lint|fix" >&2
    exit 2
    ;;
esac
