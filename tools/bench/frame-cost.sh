#!/bin/bash
# Frame cost of the working tree against a baseline commit, measured side by
# side in one run: both builds render the same beats at 1280 x 720 with
# `show-capture --profile`, and the script prints, per render-graph node and
# for the whole frame, the new GPU time over the baseline's (summed over the
# beats), then for each beat how close the two pictures are.
#
#   tools/bench/frame-cost.sh BASELINE [BEAT ...]
#
# BASELINE is any commit. The beats default to one in each section of the
# show. ROUNDS=N (default 1) repeats the pair of runs, alternating which goes
# first, and keeps each node's smallest time, which damps a shared machine's
# noise. Work files go to build-bench/ (or $BENCH_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
baseline=${1:?usage: tools/bench/frame-cost.sh BASELINE [BEAT ...]}
shift
beats=("$@")
[ ${#beats[@]} -gt 0 ] || beats=(8 24 44 56 72 88)
rounds=${ROUNDS:-1}
work=${BENCH_DIR:-$root/build-bench}
mkdir -p "$work"

source "$root/tools/bench/builds.sh"

echo "building $baseline and the working tree ..." >&2
build "$baseline" show-capture
build current show-capture

# One run of a build over all beats: the profile lines go to $work/<name>-<round>.txt.
run() {
  local name=$1 round=$2 args=()
  for beat in "${beats[@]}"; do args+=(--beat "$beat"); done
  mkdir -p "$work/pictures-$name"
  (cd "$work/build-$name" &&
    xvfb-run -a -s "-screen 0 1280x720x24" ./show-capture "${args[@]}" --out "$work/pictures-$name" --profile) \
    >"$work/$name-$round.txt" 2>"$work/$name-$round.log"
}

for ((round = 0; round < rounds; ++round)); do
  if ((round % 2 == 0)); then order=("$baseline" current); else order=(current "$baseline"); fi
  for name in "${order[@]}"; do
    echo "round $((round + 1)) of $rounds: $name" >&2
    run "$name" "$round"
  done
done

python3 - "$work" "$baseline" "$rounds" "${#beats[@]}" <<'PY'
import re, sys
work, baseline, rounds, beat_count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def times(name):
    best = {}
    for r in range(rounds):
        frame = {}
        beat = 0
        for line in open(f"{work}/{name}-{r}.txt"):
            m = re.match(r"profile (\w+) (-?\d+) gpu=([\d.]+) ms", line)
            if m:
                key = (beat, m.group(1), int(m.group(2)))
                frame[key] = frame.get(key, 0.0) + float(m.group(3))
                continue
            m = re.match(r"profile frame gpu=([\d.]+) ms", line)
            if m:
                frame[(beat, "frame", 0)] = float(m.group(1))
                beat += 1
        for key, value in frame.items():
            best[key] = min(best.get(key, value), value)
    summed = {}
    for (beat, graph, node), value in best.items():
        summed[(graph, node)] = summed.get((graph, node), 0.0) + value
    return summed
old, new = times(baseline), times("current")
print(f"GPU time summed over {beat_count} beats, best of {rounds} round(s)")
print(f"{'node':<12}{'baseline ms':>14}{'new ms':>12}{'ratio':>8}")
for key in sorted(old, key=lambda k: (k[0] == "frame", k[0], k[1])):
    if key not in new:
        continue
    name = key[0] if key[0] == "frame" else f"{key[0]} {key[1]}"
    ratio = new[key] / old[key] if old[key] > 0 else float("nan")
    print(f"{name:<12}{old[key]:>14.1f}{new[key]:>12.1f}{ratio:>8.3f}")
PY

echo "pictures (within 2/255 in every channel, PSNR):"
for beat in "${beats[@]}"; do
  printf 'beat %-6s ' "$beat"
  python3 "$root/tools/bench/compare-png.py" "$work/pictures-$baseline/beat-$beat.png" \
    "$work/pictures-current/beat-$beat.png" 2
done
