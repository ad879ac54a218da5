#!/bin/sh
# Installs what the show needs to build, run and test on Debian 12.
# Run as root, or as a user who may use sudo.
set -eu

packages="
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libstb-dev libvorbis-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang
  xvfb xauth xdotool mesa-utils python3 openbox imagemagick ffmpeg
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils
"

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
else
  as_root="sudo"
fi

$as_root apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $packages
