#!/bin/bash
# tools/on-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]: runs COMMAND on a
# virtual X display of its own and ends the display after it, with COMMAND's
# status. Unlike `xvfb-run -a`, which picks the first display number without a
# lock file and only then starts the server, the server itself takes a free
# number (-displayfd), so runs started at the same moment never share one.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]" >&2
  exit 2
fi
screen=$1
shift

dir=$(mktemp -d)
server=""
stop() {
  if [ -n "${server}" ]; then
    kill "${server}" 2>/dev/null
    wait "${server}" 2>/dev/null
  fi
  rm -rf "${dir}"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The number is written once the server accepts clients.
Xvfb -displayfd 3 -screen 0 "${screen}" -nolisten tcp 3>"${dir}/display" >"${dir}/log" 2>&1 &
server=$!
for _ in $(seq 1 300); do
  grep -q '^[0-9]' "${dir}/display" 2>/dev/null && break
  if ! kill -0 "${server}" 2>/dev/null; then
    server=""
    echo "$0: Xvfb did not start:" >&2
    tail -n 5 "${dir}/log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^[0-9]' "${dir}/display"; then
  echo "$0: Xvfb took no display within 30 s" >&2
  exit 1
fi

DISPLAY=":$(head -n 1 "${dir}/display")" "$@"
status=$?
exit "${status}"
