#!/usr/bin/env bash
# The browser build runs the program exactly as the native one does: the
# trace of every call of the services under Node.js equals the native trace
# byte for byte, for a run left alone, for runs with keys pressed and for
# explore mode (whose panel's numbers are in its trace); and so does the
# points' trace, every float of it written by the C library's printf there
# and by the standard library's to_chars here.
# Usage: trace_test.sh NATIVE_VANTREL WEB_BUILD_DIR
set -uo pipefail
native=$1 web=$2
if [[ -z "$web" || ! -f "$web/vantrel-node.js" ]]; then
  echo "SKIP: no browser build (install Debian's emscripten and configure again)"
  exit 77
fi
node=$(command -v node || command -v nodejs) || { echo "SKIP: Node.js is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail=0
run_both() {  # NAME [--trace-points] ARGS...: the trace, or the points' trace
  local name=$1 trace=--trace
  shift
  if [[ ${1:-} == --trace-points ]]; then
    trace=--trace-points
    shift
  fi
  "$native" --headless "$trace" "$dir/native-$name" "$@" </dev/null >"$dir/native-$name.out" 2>&1
  local native_status=$?
  # Node.js 20 refuses the loader's fetch of a local file without this.
  "$node" --no-experimental-fetch "$web/vantrel-node.js" --headless "$trace" "$dir/web-$name" "$@" \
    </dev/null >"$dir/web-$name.out" 2>&1
  local web_status=$?
  if [[ $native_status -ne $web_status ]]; then
    echo "FAIL $name: status $web_status in the browser build, $native_status natively"
    cat "$dir/web-$name.out"
    fail=1
  elif ! cmp "$dir/native-$name" "$dir/web-$name"; then
    echo "FAIL $name: the traces differ"
    fail=1
  elif ! cmp -s "$dir/native-$name.out" "$dir/web-$name.out"; then
    echo "FAIL $name: standard output differs"
    diff "$dir/native-$name.out" "$dir/web-$name.out" | head
    fail=1
  else
    echo "ok $name: $(wc -c <"$dir/web-$name") bytes, the same"
  fi
}

run_both alone
run_both keys --keys "0:a,0:Up,5:b,20000:x"
run_both script_used_up --keys ""
# Every object, a point picked on each, the colours and d changed, a frame stepped.
explore_keys="0:Right,0:Up,0:Tab,0:2,0:Tab,0:PgUp,0:4,0:Tab,0:Tab,0:b,0:],0:.,0:3,0:Tab"
run_both explore --explore --keys "$explore_keys"
run_both points --trace-points
run_both explore_points --trace-points --explore --keys "$explore_keys"

# The whole run is the one whose size the native tests pin.
size=$(wc -c <"$dir/web-alone")
if [[ $size -ne 8468848 ]]; then
  echo "FAIL: the trace has $size bytes, not 8468848"
  fail=1
fi
exit $fail
