#!/usr/bin/env bash
# Installs the Debian packages the station needs, only those that are missing.
#   scripts/install-deps.sh          what building and running the station needs
#   scripts/install-deps.sh --test   and what the tests, benchmarks and fuzz targets add
set -euo pipefail
# Building and running: Qt with its SQLite and PostgreSQL drivers, the GStreamer plugins that
# reach a USB camera (V4L2), the compilers and the build tools: clang compiles the station in about
# two thirds of g++'s time (g++ brings the standard library's headers), mold links in seconds.
packages=(qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-serialport-dev qt6-charts-dev
          qt6-multimedia-dev libqt6sql6-sqlite libqt6sql6-psql
          gstreamer1.0-plugins-base gstreamer1.0-plugins-good
          cmake ninja-build clang g++ mold fonts-dejavu-core)
# Testing: GoogleTest, Google Benchmark, a throwaway PostgreSQL server, a virtual display, the
# PDF reader the print tests check pages with, and clang's sanitizer and fuzzer runtimes.
test_packages=(libgtest-dev libbenchmark-dev postgresql xvfb xauth poppler-utils libclang-rt-14-dev)
if [ "${1:-}" = "--test" ]; then
  packages+=("${test_packages[@]}")
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--test]" >&2
  exit 2
fi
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
