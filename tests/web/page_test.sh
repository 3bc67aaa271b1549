#!/usr/bin/env bash
# The page in Debian's chromium or firefox-esr, headless, served as a static
# folder on 127.0.0.1: see page_test.mjs.
# Usage: page_test.sh WEB_BUILD_DIR NPM_PACKAGES_DIR WAIT_PICTURES NATIVE_VANTREL [chromium|firefox]
set -uo pipefail
web=$1 modules=$2 wait_pictures=$3 vantrel=$4 browser=${5:-chromium}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z "$web" || ! -f "$web/page/vantrel.wasm" ]]; then
  echo "SKIP: no browser build (install Debian's emscripten and configure again)"
  exit 77
fi
node=$(command -v node || command -v nodejs) || { echo "SKIP: Node.js is not installed"; exit 77; }
if [[ $browser == firefox ]]; then
  executable=$(command -v firefox-esr) || { echo "SKIP: Debian's firefox-esr is not installed"; exit 77; }
else
  executable=$(command -v chromium) || { echo "SKIP: Debian's chromium is not installed"; exit 77; }
fi
[[ -d "$modules/node_modules/puppeteer-core" ]] || { echo "SKIP: puppeteer-core is not installed in $modules"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
out="$web/page-test-$browser"  # screenshots and the native pictures, kept to look at
rm -rf "$out"
mkdir -p "$out/native"
"$wait_pictures" "$out/native" || { echo "FAIL: wait_pictures"; exit 1; }
exec "$node" "$here/page_test.mjs" --page "$web/page" --modules "$modules" --browser "$browser" --executable "$executable" \
  --native "$out/native" --out "$out" --vantrel "$vantrel"
