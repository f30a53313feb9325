#!/usr/bin/env bash
# Installs the Debian packages the station needs, only those that are missing.
set -euo pipefail
packages=(qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-serialport-dev qt6-charts-dev
          qt6-multimedia-dev libqt6sql6-sqlite libqt6sql6-psql postgresql cmake ninja-build g++
          libgtest-dev libbenchmark-dev fonts-dejavu-core xvfb xauth poppler-utils
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
