#!/usr/bin/env bash
# The unit tests that need no display, as the browser build runs them, under
# Node.js: the pinned digests of the geometry hold there bit for bit.
# Usage: unit_tests.sh WEB_BUILD_DIR
set -uo pipefail
web=$1
tests="$web/tests/web/web_unit_tests.js"
if [[ -z "$web" || ! -f "$tests" ]]; then
  echo "SKIP: no browser build of the unit tests (install Debian's emscripten and libgtest-dev, configure again)"
  exit 77
fi
node=$(command -v node || command -v nodejs) || { echo "SKIP: Node.js is not installed"; exit 77; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The display table differs in this build: the tests that name the window do too.
"$node" --no-experimental-fetch "$tests" --gtest_brief=1 --gtest_filter=-Options.BadInputIsNamed:Options.ValuesAreTakenAsGetoptDoes
