#!/usr/bin/env bash
# Installs the browser test's npm packages, as package-lock.json pins them,
# into DIR (under the build folder). No browser is downloaded: the test
# drives Debian's chromium.
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v npm >/dev/null || { echo "SKIP: npm is not installed"; exit 77; }
mkdir -p "$dir"
if [[ -f "$dir/package-lock.json" && -d "$dir/node_modules/puppeteer-core" ]] &&
   cmp -s "$here/package-lock.json" "$dir/package-lock.json"; then
  echo "packages already installed in $dir"
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dir/"
cd "$dir"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts
