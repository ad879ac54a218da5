#!/usr/bin/env python3
"""Runs the show end to end with real music and checks how it ends.

The show runs in a scratch working directory holding music.ogg, under the
display the test run provides. SDL's "disk" audio driver stands in for a sound
card: it plays in real time and writes every frame the device takes to a file,
silence while the device is paused, so the file tells when playback resumed and
how much music the show played before it ended.

  show_end_to_end.py ends   SHOW MUSIC   the show ends by itself, status 0, at beat 100
  show_end_to_end.py escape SHOW MUSIC   Escape during playback ends it promptly, status 0
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

FRAMES_PER_BEAT = 15844.3125
RATE = 44100
END_BEAT = 100
FRAME_BYTES = 4  # 16-bit stereo
STARTUP_LIMIT_S = 600  # window, programs, captions and six warm-up frames under a software renderer
# The show renders at 320 x 180: what is checked here is how it ends, which
# does not depend on the picture's size, and small frames keep the run short.
SHOW_ARGS = ["--size", "320x180"]
FRAME_LIMIT_S = 120.0  # one ray-marched picture under a software renderer on a busy machine
END_SLACK_S = FRAME_LIMIT_S  # the end is seen at the first picture past beat 100
ESCAPE_LIMIT_S = FRAME_LIMIT_S + 10.0  # the frame in flight, then stopping the audio thread (its own limit is 10 s)
SKIP = 77


def first_sound_frame(path):
    """Index of the first frame with a non-zero sample, or None."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return None
    usable = len(data) - len(data) % FRAME_BYTES
    for at in range(0, usable, 2):
        if data[at] or data[at + 1]:
            return at // FRAME_BYTES
    return None


def frames_written(path):
    try:
        return os.path.getsize(path) // FRAME_BYTES
    except FileNotFoundError:
        return 0


def wait_for_playback(show, heard):
    """Seconds since launch at which the device started playing music."""
    started = time.monotonic()
    while time.monotonic() - started < STARTUP_LIMIT_S:
        if show.poll() is not None:
            sys.exit(f"the show ended with status {show.returncode} before playback began")
        if first_sound_frame(heard) is not None:
            return time.monotonic() - started
        time.sleep(0.25)
    show.kill()
    sys.exit(f"no music reached the device within {STARTUP_LIMIT_S} s")


def run_ends(show, heard):
    waited = wait_for_playback(show, heard)
    try:
        status = show.wait(timeout=END_BEAT * FRAMES_PER_BEAT / RATE + FRAME_LIMIT_S + 60)
    except subprocess.TimeoutExpired:
        show.kill()
        sys.exit("the show did not end by itself")
    resumed = first_sound_frame(heard)
    played = frames_written(heard) - resumed
    beats = played / FRAMES_PER_BEAT
    print(f"playback began {waited:.1f} s after launch; the show ended after "
          f"{played} frames ({played / RATE:.2f} s, {beats:.2f} beats) of music, status {status}")
    if status != 0:
        sys.exit(f"exit status {status}, expected 0")
    if played < END_BEAT * FRAMES_PER_BEAT:
        sys.exit(f"ended before beat {END_BEAT}")
    if played > END_BEAT * FRAMES_PER_BEAT + END_SLACK_S * RATE:
        sys.exit(f"ended more than {END_SLACK_S} s after beat {END_BEAT}")


def run_escape(show, heard):
    wait_for_playback(show, heard)
    time.sleep(1.0)  # well into the frame loop
    # Other tests' hidden windows on this display bear the same title.
    windows = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(show.pid),
                              "--name", "watched best in VOVAVI"],
                             capture_output=True, text=True).stdout.split()
    if not windows:
        show.kill()
        sys.exit("no show window to send Escape to")
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=False)
    pressed = time.monotonic()
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Escape"], check=True)
    try:
        status = show.wait(timeout=ESCAPE_LIMIT_S)
    except subprocess.TimeoutExpired:
        show.kill()
        sys.exit(f"the show was still running {ESCAPE_LIMIT_S} s after Escape")
    print(f"the show ended {time.monotonic() - pressed:.2f} s after Escape with status {status}")
    if status != 0:
        sys.exit(f"exit status {status}, expected 0")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("ends", "escape"):
        sys.exit(__doc__)
    mode, show_path, music = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    if not os.environ.get("DISPLAY"):
        print("no display: run the tests under xvfb-run")
        return SKIP
    if mode == "escape" and shutil.which("xdotool") is None:
        print("xdotool is not installed")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="show-e2e-") as work:
        shutil.copy(music, os.path.join(work, "music.ogg"))
        heard = os.path.join(work, "heard.raw")
        env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=heard)
        show = subprocess.Popen([show_path] + SHOW_ARGS, cwd=work, env=env)
        try:
            (run_ends if mode == "ends" else run_escape)(show, heard)
        finally:
            if show.poll() is None:
                show.kill()
                show.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
