#!/usr/bin/env bash
# The server of ./run-web as a browser meets it: with its port taken it serves
# on another and says that one; the address it says answers with the page; a
# browser that takes gzip gets the files compressed, each as it is once
# unpacked, and one that does not gets them as they are; nothing outside the
# folder is served.
# Usage: serve_test.sh SERVE_PY
set -uo pipefail
serve=$1
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
command -v curl >/dev/null || { echo "SKIP: curl is not installed"; exit 77; }
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$work/page"
printf '<!doctype html><title>The Vantrel show</title>%.0s\n' $(seq 50) > "$work/page/index.html"
head -c 20000 /dev/zero > "$work/page/vantrel.wasm"
echo secret > "$work/outside"

# Serves on port $1 or after it, and waits until the line with the address
# is out; the address in $url.
start() {
  local out=$work/out.$1
  python3 -u "$serve" "$work/page" "$1" > "$out" 2>&1 &
  pids+=($!)
  for _ in $(seq 500); do
    grep -q 'http://' "$out" && break
    kill -0 "${pids[-1]}" 2>/dev/null || fail "the server ended: $(cat "$out")"
    sleep 0.01
  done
  url=$(grep -o 'http://[^ ]*' "$out") || fail "no address said: $(cat "$out")"
}

# A port taken by another server (one the system gives), then ours asked for it.
taken=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -c 'import socket,sys,time; s=socket.socket(); s.bind(("127.0.0.1",int(sys.argv[1]))); s.listen(); print("ready",flush=True); time.sleep(600)' "$taken" > "$work/other" &
pids+=($!)
for _ in $(seq 500); do grep -q ready "$work/other" && break; sleep 0.01; done
start "$taken"
[[ $url == http://127.0.0.1:* ]] || fail "address $url"
[[ $url != "http://127.0.0.1:$taken/" ]] || fail "said the taken port $taken"

# The address answers with the page, at once.
page=$(curl -sS --max-time 10 "$url") || fail "nothing at $url"
[[ $page == "$(cat "$work/page/index.html")" ]] || fail "$url is not the page"

for name in index.html vantrel.wasm; do
  headers=$(curl -sS --max-time 10 -H 'Accept-Encoding: gzip' -D - -o "$work/got.gz" "$url$name") || fail "$name"
  grep -qi '^content-encoding: gzip' <<<"$headers" || fail "$name not compressed: $headers"
  gzip -dc "$work/got.gz" | cmp -s - "$work/page/$name" || fail "$name compressed is not the file"
  (( $(stat -c %s "$work/got.gz") < $(stat -c %s "$work/page/$name") )) || fail "$name no smaller"
  curl -sS --max-time 10 -o "$work/got" "$url$name" && cmp -s "$work/got" "$work/page/$name" || fail "$name plain"
done
curl -sS --max-time 10 -D - -o /dev/null "${url}vantrel.wasm" | grep -qi '^content-type: application/wasm' ||
  fail "vantrel.wasm is not application/wasm"

for escape in "../outside" "%2e%2e/outside" "..%2foutside"; do
  code=$(curl -sS --max-time 10 --path-as-is -o "$work/got" -w '%{http_code}' "$url$escape")
  [[ $code == 404 ]] || fail "$escape gave $code: $(cat "$work/got")"
done

# A bad port is named before anything is served.
python3 "$serve" "$work/page" 70000 2> "$work/err" && fail "port 70000 taken"
grep -q "not '70000'" "$work/err" || fail "bad port: $(cat "$work/err")"
echo "PASS"
