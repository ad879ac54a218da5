#!/bin/bash
# Start-up of the working tree against a baseline commit, side by side in one
# run: `show-capture --beat 0` starts up exactly as the show does and prints
# the time of each part of its start-up; this prints them for both builds,
# warm (the driver's shader cache filled by an earlier run of the same build)
# and cold (the cache off), with the peak resident memory of each run. Last,
# the cold compile, link and first draw of the 37 programs on their own
# (bench_ProgramCompile), which the cold start-up is measured against.
#
#   tools/bench/startup.sh BASELINE
#
# Work files go to build-bench/ (or $BENCH_DIR); each build keeps its own
# shader cache there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
baseline=${1:?usage: tools/bench/startup.sh BASELINE}
work=${BENCH_DIR:-$root/build-bench}
mkdir -p "$work"
source "$root/tools/bench/builds.sh"

echo "building $baseline and the working tree ..." >&2
build "$baseline" show-capture
build current show-capture bench_ProgramCompile

# One start-up of a build; prints its parts, their sum and the peak RSS.
startup() {
  local name=$1 mode=$2 log=$work/startup-$1-$2.log
  local cache=(MESA_SHADER_CACHE_DIR="$work/shader-cache-$name")
  [ "$mode" = cold ] && cache=(MESA_SHADER_CACHE_DISABLE=true)
  (cd "$work/build-$name" && env "${cache[@]}" "$root/tools/on-xvfb.sh" 1280x720x24 \
    /usr/bin/time -v ./show-capture --beat 0 --out "$work/startup-$name.png") >/dev/null 2>"$log"
  python3 - "$name" "$mode" "$log" <<'PY'
import re, sys
name, mode, log = sys.argv[1:]
parts, rss = [], 0
for line in open(log):
    m = re.search(r"start-up (.+) took ([\d.]+) s", line)
    if m:
        parts.append((m.group(1), float(m.group(2))))
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", line)
    if m:
        rss = int(m.group(1))
total = sum(t for _, t in parts)
listed = ", ".join(f"{p} {t:.2f}" for p, t in parts)
print(f"{name:<10} {mode:<5} start-up {total:7.2f} s  peak RSS {rss / 1024:6.0f} MiB  ({listed})")
PY
}

for name in "$baseline" current; do
  echo "filling the shader cache of $name ..." >&2
  startup "$name" warm >/dev/null
done
for mode in warm cold; do
  for name in "$baseline" current; do
    echo "$mode start-up of $name ..." >&2
    startup "$name" "$mode"
  done
done

echo "cold compile, link and first draw of the 37 programs on their own:"
MESA_SHADER_CACHE_DISABLE=true "$root/tools/on-xvfb.sh" 1280x720x24 \
  "$work/build-current/bench/bench_ProgramCompile" --benchmark_format=console 2>/dev/null | grep BM_
