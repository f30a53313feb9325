#!/usr/bin/env bash
# Removes what `cmake --install` put in place, as its manifest lists it, and then each folder of
# the installation that is left empty (up to the prefix, which stays): share/station, libexec/station,
# an icon folder that held only ours. Only a file that is still as it was installed goes: the
# installation's record (share/doc/station/installed-files.sha256, written by the install) holds
# each file's checksum, and a file changed since (an edited station.ini) stays and is listed, the
# record with it; so do the changed files that an install which did not end left set aside in
# share/doc/station/changed-since-installed/, listed. The program folders are the station's data and
# stay; a prefix whose share/station is one (the default program folder ~/.local/share/station, or
# a folder a station ran in) is refused.
#   scripts/uninstall.sh [MANIFEST]      (build/install_manifest.txt by default)
# Exit status: 0 when the installation is removed (changed files kept and listed); 1 when nothing
# of it is there, its record is missing, the prefix is refused, an install into it has not ended or
# the user may not remove its files (nothing removed then); 2 when the manifest is missing or names
# no installed station.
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
# share/station of the installation: the folder of its station.ini.
share="$(sed -n 's|/station/station\.ini$|/station|p' "$manifest" | head -n 1)"
data_home="${XDG_DATA_HOME:-}"
[ "${data_home#/}" != "$data_home" ] || data_home="$HOME/.local/share"
why=""
if [ -n "$share" ] && [ "$(realpath -m -- "$share")" = "$(realpath -m -- "$data_home/station")" ]; then
  why="is the default program folder of this user"
elif [ -n "$share" ] && { [ -e "$share/station.log" ] || [ -e "$share/.station.lock" ]; }; then
  why="is a program folder that a station has run in (it holds station.log or .station.lock)"
fi
if [ -n "$why" ]; then
  echo "$0: $share $why: its files are the station's data (DBases/Out.Mdb, station.ini) and" \
    "stay. Nothing was removed. The other files that $manifest lists, outside $share, can be" \
    "removed by hand." >&2
  exit 1
fi

# The installation's record, and beside it what an install that did not end left: its lock and the
# files it set aside (cmake/install_aside.cmake), which stay, listed.
record="$(grep -m 1 '/doc/station/installed-files\.sha256$' "$manifest" || true)"
aside=()
if [ -n "$record" ]; then
  for lock in "$(dirname -- "$record")"/.install-*.lock; do
    [ -e "$lock" ] || continue
    echo "$0: an install into $prefix has not ended ($lock: it is running, or it ended before it" \
      "was done and left files set aside). Nothing was removed. Once it has ended, install into the" \
      "same prefix again (which puts back what it set aside), then uninstall." >&2
    exit 1
  done
  if [ -d "$(dirname -- "$record")/changed-since-installed" ]; then
    mapfile -t aside < <(find "$(dirname -- "$record")/changed-since-installed" ! -type d | sort)
  fi
fi
say_aside() {
  [ "${#aside[@]}" -gt 0 ] || return 0
  echo "Kept ${#aside[@]} files that changed since they were installed and that an install which did not" \
    "end set aside (each belongs at its path under $prefix):"
  printf '  %s\n' "${aside[@]}"
}

listed=0
present=0
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  listed=$((listed + 1))
  if [ -e "$file" ] || [ -L "$file" ]; then present=$((present + 1)); fi
done <"$manifest"
if [ "$present" -eq 0 ]; then
  echo "$0: none of the $listed files that $manifest lists is there: nothing of that installation" \
    "is left under $prefix to remove (it was removed already, or the manifest is of another" \
    "install)." >&2
  say_aside >&2
  exit 1
fi

if [ -z "$record" ] || [ ! -f "$record" ]; then
  echo "$0: the installation under $prefix has no record of its files' checksums" \
    "(${record:-share/doc/station/installed-files.sha256}; it was installed before such records" \
    "were kept): without it a changed file cannot be told from an installed one. Nothing was" \
    "removed. Install the same prefix again (cmake --install build --prefix $prefix), then" \
    "uninstall." >&2
  exit 1
fi
declare -A installed=()
while IFS= read -r line || [ -n "$line" ]; do
  [ -n "$line" ] || continue
  installed["${line#*  }"]="${line%%  *}"
done <"$record"

removing=()
kept=()
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  [ "$file" != "$record" ] || continue
  if [ ! -e "$file" ] && [ ! -L "$file" ]; then continue; fi
  relative="${file#"$prefix"/}"
  sum="$( [ -f "$file" ] && sha256sum -- "$file" | cut -d' ' -f1 || true)"
  if [ -n "$sum" ] && [ "${installed[$relative]:-}" = "$sum" ]; then
    removing+=("$file")
  else
    kept+=("$file")
  fi
done <"$manifest"
# The record goes with the last of the files it covers: beside a kept file it stays, so that a later
# uninstall still tells that file changed (and a later install, that one set aside did).
[ "${#kept[@]}" -gt 0 ] || [ "${#aside[@]}" -gt 0 ] || removing+=("$record")
# A file goes only with the right to write the folder that holds it: without it nothing is removed,
# and the uninstall says to run it with that right.
for file in "${removing[@]}"; do
  if [ ! -w "$(dirname -- "$file")" ]; then
    echo "$0: this user ($(id -un)) may not remove the files of the installation under $prefix" \
      "(such as $file). Nothing was removed. Run the uninstall with the rights to, as the user" \
      "that installed it (for /usr/local, as root: sudo $0 $manifest)." >&2
    exit 1
  fi
done
removed=0
for file in "${removing[@]}"; do
  rm -f -- "$file"
  removed=$((removed + 1))
done
# The folders that held the files, deepest first, and those above them while they are empty.
folders=0
while IFS= read -r dir || [ -n "$dir" ]; do
  while [ "${dir#"$prefix"/}" != "$dir" ] && rmdir -- "$dir" 2>/dev/null; do
    folders=$((folders + 1))
    dir="$(dirname -- "$dir")"
  done
done < <(sed 's|/[^/]*$||' "$manifest" | sort -ru)
echo "Removed $removed files and $folders empty folders under $prefix."
if [ "${#kept[@]}" -gt 0 ]; then
  echo "Kept ${#kept[@]} files that changed since they were installed:"
  printf '  %s\n' "${kept[@]}"
fi
say_aside
