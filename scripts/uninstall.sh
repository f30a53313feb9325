#!/usr/bin/env bash
# Removes what `cmake --install` put in place, as its manifest lists it, and then each folder of
# the installation that is left empty (up to the prefix, which stays): share/station, libexec/station,
# an icon folder that held only ours. The program folders are the station's data and stay.
#   scripts/uninstall.sh [MANIFEST]      (build/install_manifest.txt by default)
set -euo pipefail
manifest="${1:-$(dirname "$0")/../build/install_manifest.txt}"
if [ ! -f "$manifest" ]; then
  echo "$0: there is no install manifest $manifest (cmake --install writes it)" >&2
  exit 2
fi
# The prefix is the folder above the installed bin/station.
prefix="$(sed -n 's|/bin/station$||p' "$manifest" | head -n 1)"
if [ -z "$prefix" ]; then
  echo "$0: $manifest lists no bin/station" >&2
  exit 2
fi
removed=0
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    removed=$((removed + 1))
  fi
done <"$manifest"
# The folders that held the files, deepest first, and those above them while they are empty.
folders=0
while IFS= read -r dir || [ -n "$dir" ]; do
  while [ "${dir#"$prefix"/}" != "$dir" ] && rmdir -- "$dir" 2>/dev/null; do
    folders=$((folders + 1))
    dir="$(dirname -- "$dir")"
  done
done < <(sed 's|/[^/]*$||' "$manifest" | sort -ru)
echo "Removed $removed files and $folders empty folders under $prefix."
