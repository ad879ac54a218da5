#!/bin/bash
# Runs build/show on an X server that can switch modes and checks that every
# way out gives the desktop its 1920 x 1080 mode back.
#   run-show-modes.sh SHOW MUSIC CASE
# CASE (each ends with the status given, the mode restored):
#   end-marker     the show plays its music to the end marker: 0
#   escape-loading Escape on the loading screen: 0
#   escape-play    Escape while the music plays: 0
#   sigint-loading SIGINT on the loading screen: 0
#   sigterm-play   SIGTERM while the music plays: 0
#   no-compat      a context without the compatibility profile, a fatal
#                  set-up failure after the switch: 1
# The script starts its own Xorg with the dummy video driver
# (tests/app/xorg-dummy.conf) on a free display and stops it again; it skips
# (status 77) only when Xorg cannot start. The show runs under Mesa's no-op
# driver (GALLIUM_NOOP=1): every GL call runs, nothing is drawn, so start-up
# takes seconds. SDL's "disk" audio driver stands in for a sound card and
# writes what it plays to a file, which tells when playback began.
set -uo pipefail
show=$1
music=$2
case_name=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xorg_pid=""
show_pid=""

cleanup() {
  [ -n "$show_pid" ] && kill -9 "$show_pid" 2>/dev/null
  if [ -n "$xorg_pid" ]; then
    kill "$xorg_pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$xorg_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$xorg_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

skip() { echo "skipped: $*"; exit 77; }
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/stderr" ] && { echo "--- show's stderr:" >&2; cat "$work/stderr" >&2; }
  exit 1
}

for tool in Xorg xrandr xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

# -displayfd: Xorg picks a free display and writes its number once it
# accepts clients.
Xorg -displayfd 3 -config "$here/xorg-dummy.conf" -logfile "$work/xorg.log" -noreset -nolisten tcp \
  -novtswitch -sharevts 3>"$work/display" >"$work/xorg.out" 2>&1 &
xorg_pid=$!
for _ in $(seq 1 300); do
  grep -q '^[0-9]' "$work/display" 2>/dev/null && break
  if ! kill -0 "$xorg_pid" 2>/dev/null; then
    xorg_pid=""
    tail -n 5 "$work/xorg.out"
    skip "Xorg with the dummy driver did not start"
  fi
  sleep 0.1
done
grep -q '^[0-9]' "$work/display" || skip "Xorg with the dummy driver did not start within 30 s"
export DISPLAY=":$(head -n 1 "$work/display")"

mode() { xrandr 2>/dev/null | sed -n 's/^Screen 0:.* current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'; }
[ "$(mode)" = "1920x1080" ] || fail "the desktop starts at $(mode), not 1920x1080"

# Starts the show in the scratch directory, with the music when asked.
launch() {
  cd "$work" || exit 1
  [ "${1:-}" = music ] && cp "$music" music.ogg
  GALLIUM_NOOP=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/heard" "$show" 2>"$work/stderr" &
  show_pid=$!
}

# Waits until the show has switched the display to 1280 x 720.
wait_for_switch() {
  for _ in $(seq 1 600); do
    [ "$(mode)" = "1280x720" ] && return 0
    kill -0 "$show_pid" 2>/dev/null || fail "the show ended before it switched the display"
    sleep 0.1
  done
  fail "the show never switched the display to 1280x720"
}

# Waits until the audio device has played music, not only silence: the frame
# loop runs.
wait_for_playback() {
  for _ in $(seq 1 1200); do
    [ -s "$work/heard" ] && [ "$(tr -d '\000' <"$work/heard" | head -c 1 | wc -c)" -eq 1 ] && return 0
    kill -0 "$show_pid" 2>/dev/null || fail "the show ended before its music played"
    sleep 0.1
  done
  fail "no music played within two minutes"
}

press_escape() {
  local window
  window=$(xdotool search --pid "$show_pid" --name "watched best in VOVAVI" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "no show window to press Escape in"
  xdotool windowfocus "$window" key Escape
}

# Waits (at most `limit` seconds) for the show to end with `expected`, then
# checks the desktop's mode.
expect_end() {
  local expected=$1 limit=$2 status
  for _ in $(seq 1 $((limit * 10))); do
    kill -0 "$show_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$show_pid" 2>/dev/null; then fail "the show was still running after ${limit} s"; fi
  wait "$show_pid"
  status=$?
  show_pid=""
  [ "$status" -eq "$expected" ] || fail "status $status, expected $expected"
  [ "$(mode)" = "1920x1080" ] || fail "the desktop was left at $(mode)"
}

case "$case_name" in
  end-marker)
    launch music
    wait_for_switch
    wait_for_playback
    # Beat 100 comes 35.9 s into the music.
    expect_end 0 120
    ;;
  escape-loading)
    launch
    wait_for_switch
    press_escape
    expect_end 0 30
    ;;
  escape-play)
    launch music
    wait_for_switch
    wait_for_playback
    press_escape
    expect_end 0 30
    ;;
  sigint-loading)
    launch
    wait_for_switch
    kill -INT "$show_pid"
    expect_end 0 30
    ;;
  sigterm-play)
    launch music
    wait_for_switch
    wait_for_playback
    kill -TERM "$show_pid"
    expect_end 0 30
    ;;
  no-compat)
    cd "$work" || exit 1
    MESA_GL_VERSION_OVERRIDE=4.3FC GALLIUM_NOOP=1 "$show" 2>"$work/stderr" &
    show_pid=$!
    expect_end 1 60
    grep -q "compatibility profile" "$work/stderr" || fail "the reason does not name the compatibility profile"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok: $case_name"
