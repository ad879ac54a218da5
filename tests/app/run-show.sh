#!/bin/bash
# Runs build/show the way a viewer would and checks how it ends.
#   run-show.sh SHOW CASE [CAPTURE]
# CASE:
#   escape-silent  no music.ogg: one warning, the show stays up at beat 0
#                  until Escape, then ends with status 0
#   escape-loading Escape while the loading screen is up: status 0 at once,
#                  with no line on stderr but the music warning
#   old-gl         a context below OpenGL 4.3: status 1 and one line of reason
#   letterbox      on a 1920 x 1200 desktop that has no 1280 x 720 mode, the
#                  picture (here the loading screen) fills the width, scaled
#                  by 1.5, with black bars above and below
#   unmanaged      the same desktop without a window manager: the fullscreen
#                  request has no effect and the window stays 1280 x 720 in
#                  the middle; the whole picture is letterboxed into the
#                  window as it is. Compares the loading screen's title with
#                  the one CAPTURE (show-capture) draws
#   sigterm-warm-up SIGTERM during the warm-up renders, which take a minute
#                  on a software renderer: status 0 within moments
#   windowed       --windowed --size 320x180 on a 1920 x 1200 desktop with a
#                  window manager: a normal window of that size with no
#                  fullscreen state; Escape ends it with status 0
# Needs an X display (the test command provides Xvfb) and xdotool; the
# letterbox cases start their own Xvfb (letterbox with a window manager,
# openbox) and read the screen with ImageMagick, and are skipped (status 77)
# without them; so does windowed (with openbox, read with xprop).
set -uo pipefail
on_xvfb="$(cd "$(dirname "$0")/../.." && pwd)/tools/on-xvfb.sh"
show=$1
case_name=$2
capture=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A failing case stops whatever it started in the background (the show, a
# window manager), so that the run ends at once rather than at the timeout.
fail() {
  echo "FAIL: $*" >&2
  echo "--- stderr:" >&2
  cat "$work/stderr" >&2
  kill -9 $(jobs -p) 2>/dev/null
  exit 1
}

# Runs the case DESKTOP_CASE again on a 1920 x 1200 Xvfb of its own and ends
# with its status; skipped (77) where Xvfb or one of TOOLS is not installed.
on_desktop() {
  local desktop_case=$1 tool
  shift
  for tool in Xvfb "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  "$on_xvfb" 1920x1200x24 "$0" "$show" "$desktop_case" "$capture"
  exit $?
}

# Waits up to a minute for the show's visible window and prints its geometry
# as shell assignments (WINDOW, X, Y, WIDTH, HEIGHT); fails where the show
# ends first or shows none. A window found may still be replaced while the
# show sets up its context, so only one whose geometry can be read counts.
show_window() {
  local pid=$1 window geometry
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 1
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name "watched best in VOVAVI" 2>/dev/null | head -n 1)
    if [ -n "$window" ] && geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null); then
      echo "$geometry"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Sends Escape until the show has ended (the window may still be mapping when
# the first key goes out). During start-up the key is taken only at the next
# loading-screen step, which on llvmpipe can be a minute or two away (the
# warm-up renders), so this waits up to four minutes.
press_escape() {
  local pid=$1
  for _ in $(seq 1 240); do
    local window
    window=$(xdotool search --pid "$pid" --name "watched best in VOVAVI" 2>/dev/null | head -n 1)
    if [ -n "$window" ]; then
      xdotool windowfocus "$window" key Escape 2>/dev/null
    else
      xdotool key Escape 2>/dev/null
    fi
    for _ in $(seq 1 10); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.1
    done
  done
}

case "$case_name" in
  escape-silent)
    "$show" 2>"$work/stderr" &
    pid=$!
    sleep 4
    kill -0 "$pid" 2>/dev/null || fail "the show ended by itself without music"
    press_escape "$pid"
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fail "Escape did not end the show"; fi
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    [ "$(grep -c . "$work/stderr")" -eq 1 ] || fail "expected exactly one warning line"
    grep -q "music.ogg" "$work/stderr" || fail "the warning does not name music.ogg"
    ;;
  escape-loading)
    "$show" 2>"$work/stderr" &
    pid=$!
    # The first loading picture waits a second after its black frame; the
    # key lands then, and the next progress step ends the process.
    press_escape "$pid"
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fail "Escape did not end the loading screen"; fi
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "status $status after Escape during loading"
    [ "$(grep -c . "$work/stderr")" -eq 1 ] || fail "expected only the music warning"
    ;;
  old-gl)
    MESA_GL_VERSION_OVERRIDE=3.3COMPAT timeout 60 "$show" 2>"$work/stderr"
    status=$?
    [ "$status" -eq 1 ] || fail "status $status with OpenGL 3.3"
    [ "$(grep -c . "$work/stderr")" -eq 1 ] || fail "expected exactly one line on stderr"
    grep -q "4.3" "$work/stderr" || fail "the reason does not name OpenGL 4.3"
    ;;
  letterbox)
    on_desktop letterbox-desktop openbox import convert
    ;;
  letterbox-desktop)
    openbox >/dev/null 2>&1 &
    sleep 1
    "$show" 2>"$work/stderr" &
    pid=$!
    # The loading screen is letterboxed like the show: wait for its first
    # lit bar cell, picture (244..258, 349..363), which lands at screen
    # (366..387, 583..604) when 1280 x 720 is scaled by 1.5 below a 60-row bar.
    pixel() { convert "$work/screen.png" -type TrueColor -format "%[pixel:p{$1,$2}]" info:; }
    lit=""
    for _ in $(seq 1 60); do
      kill -0 "$pid" 2>/dev/null || fail "the show ended early"
      import -window root "$work/screen.png"
      if [ "$(pixel 376 594)" != "srgb(0,0,0)" ]; then lit=yes; break; fi
      sleep 1
    done
    kill "$pid"
    wait "$pid" 2>/dev/null
    [ -n "$lit" ] || fail "the loading screen's bar never showed at (376, 594)"
    for point in "960 30" "960 1170" "0 59" "1919 1140"; do
      [ "$(pixel $point)" = "srgb(0,0,0)" ] || fail "no black bar at $point: $(pixel $point)"
    done
    # Left of, above and below the scaled cell the picture is black again.
    for point in "360 594" "376 575" "376 612"; do
      [ "$(pixel $point)" = "srgb(0,0,0)" ] || fail "the bar cell is not where scaling puts it: $point"
    done
    ;;
  unmanaged)
    on_desktop unmanaged-desktop import convert
    ;;
  unmanaged-desktop)
    # The title's bounds in the picture, above the bar (Orvanteri) and below
    # it (Pulmo), as "WxH+X+Y" of the pixels brighter than half.
    bounds() { convert "$1" -crop "$2" +repage -threshold 50% -format "%@" info: 2>/dev/null; }
    upper=1280x344+0+0
    lower=1280x352+0+368
    "$capture" --loading 21 --out "$work/reference.png" 2>/dev/null || fail "show-capture drew no loading picture"
    "$show" 2>"$work/stderr" &
    pid=$!
    geometry=$(show_window "$pid") || fail "no visible show window within a minute, or the show ended first"
    eval "$geometry"
    # Where presentFrame puts a 1280 x 720 picture scaled to fit the window.
    read -r left top width height < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v x="$X" -v y="$Y" 'BEGIN {
      s = w / 1280 < h / 720 ? w / 1280 : h / 720
      pw = int(1280 * s); ph = int(720 * s)
      print x + int((w - pw) / 2), y + h - ph - int((h - ph) / 2), pw, ph }')
    titled=""
    for _ in $(seq 1 120); do
      kill -0 "$pid" 2>/dev/null || fail "the show ended early"
      import -window root "$work/screen.png"
      convert "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage -resize '1280x720!' \
        "$work/picture.png"
      case "$(bounds "$work/picture.png" "$upper")" in 0x0*) ;; *) titled=yes; break ;; esac
      sleep 0.5
    done
    kill "$pid"
    wait "$pid" 2>/dev/null
    [ -n "$titled" ] || fail "the title never showed in the window's ${width}x${height}+${left}+${top}"
    # Coordinates may differ by a pixel where the picture was scaled.
    near() {
      local a b
      read -r -a a <<<"$(tr 'x+' '  ' <<<"$1")"
      read -r -a b <<<"$(tr 'x+' '  ' <<<"$2")"
      for i in 0 1 2 3; do
        [ $((a[i] - b[i])) -le 1 ] && [ $((b[i] - a[i])) -le 1 ] || return 1
      done
    }
    for region in "$upper" "$lower"; do
      shown=$(bounds "$work/picture.png" "$region")
      wanted=$(bounds "$work/reference.png" "$region")
      near "$shown" "$wanted" || fail "the title in $region spans $shown in the window, not $wanted"
    done
    pixel() { convert "$work/picture.png" -type TrueColor -format "%[fx:p{$1,$2}.r>0.5?1:0]" info:; }
    [ "$(pixel 248 356)" = 1 ] || fail "the first bar cell is not lit where the picture puts it"
    for point in "240 356" "248 344" "248 368"; do
      [ "$(pixel $point)" = 0 ] || fail "the bar cell is not where the picture puts it: $point"
    done
    ;;
  sigterm-warm-up)
    command -v import >/dev/null || { echo "skipped: ImageMagick is not installed"; exit 77; }
    "$show" 2>"$work/stderr" &
    pid=$!
    # On this 1280 x 720 desktop the screen is the picture. Bar cell i is lit
    # once progress reaches i / 115: cell 109 after the last placed probe,
    # cell 114 with the last step; the warm-up comes between. Each cell is
    # read left of its centre, where the next cell, drawn over it, ends.
    lit() { convert "$work/screen.png" -format "%[fx:p{$((248 + 7 * $1)),356}.r>0.5?1:0]" info:; }
    warming=""
    for _ in $(seq 1 200); do
      kill -0 "$pid" 2>/dev/null || fail "the show ended early"
      import -window root "$work/screen.png"
      if [ "$(lit 109)" = 1 ] && [ "$(lit 114)" = 0 ]; then warming=yes; break; fi
      sleep 0.5
    done
    [ -n "$warming" ] || fail "the loading screen never showed the warm-up"
    kill -TERM "$pid"
    sent=$(date +%s.%N)
    for _ in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fail "SIGTERM did not end the warm-up within 30 s"; fi
    wait "$pid"
    status=$?
    echo "ended $(awk -v a="$sent" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s after SIGTERM"
    [ "$status" -eq 0 ] || fail "status $status after SIGTERM"
    [ "$(grep -c . "$work/stderr")" -eq 1 ] || fail "expected only the music warning"
    ;;
  windowed)
    on_desktop windowed-desktop openbox xprop
    ;;
  windowed-desktop)
    # With a window manager, which would enlarge a fullscreen window and
    # mark it so in _NET_WM_STATE. The no-op driver runs every GL call and
    # draws nothing: the window is what counts here, and start-up takes
    # seconds.
    openbox >/dev/null 2>&1 &
    sleep 1
    GALLIUM_NOOP=1 "$show" --windowed --size 320x180 2>"$work/stderr" &
    pid=$!
    geometry=$(show_window "$pid") || fail "no visible show window within a minute, or the show ended first"
    eval "$geometry"
    window=$WINDOW
    [ "${WIDTH}x${HEIGHT}" = 320x180 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 320x180"
    state=$(xprop -id "$window" _NET_WM_STATE)
    case "$state" in *FULLSCREEN*) fail "the window asks to be fullscreen: $state" ;; esac
    press_escape "$pid"
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fail "Escape did not end the show"; fi
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    [ "$(grep -c . "$work/stderr")" -eq 1 ] || fail "expected only the music warning"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok: $case_name"
