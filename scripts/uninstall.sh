#!/usr/bin/env bash
# Removes an installation of the station: the one that the last `cmake --install` from this build
# was making (build/install_manifest.txt, which the install writes before its first copy, so one
# that did not end too), or the one that a manifest named after the command names. It names the
# prefix first. What goes is what the installation's record (share/doc/station/installed-files.sha256,
# written by the install) holds, each file only while it is still as installed, and then each folder
# of the installation that is left empty (up to the prefix, which stays): share/station,
# libexec/station, an icon folder that held only ours. A file changed since (an edited station.ini,
# a link put in a file's place) stays and is listed, the record with it; so do the changed files
# that an install which did not end left set aside in share/doc/station/changed-since-installed/,
# listed. What an install stopped part way left (its notes without their lock, a program's copy that
# a strip had begun) goes, listed; any other file left in the installation's own folders is listed.
# The program folders are the station's data and stay; a prefix whose share/station is one (the
# default program folder ~/.local/share/station, or a folder a station ran in) is refused.
#   scripts/uninstall.sh [MANIFEST]      (build/install_manifest.txt by default)
# Exit status: 0 when the installation is removed (changed files kept and listed); 1 when nothing
# of it is there, its record is missing, the prefix is refused, an install into it has not ended or
# the user may not remove its files (nothing removed then), or when a file could not be removed (what
# was removed and what is left are listed); 2 when the manifest is missing or names no installed
# station.
set -euo pipefail
# Paths are bytes: the manifest, the record and the names found are read byte for byte, whatever the
# locale (in a UTF-8 one, grep takes a path holding a byte that is not UTF-8, such as an installation
# made before such prefixes were refused, for binary, and sed and the patterns skip it).
export LC_ALL=C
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
echo "Uninstalling the installation under $prefix (named by $manifest)."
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
# Removes each of the folders read (deepest first) and those above it while they are empty, up to
# the prefix; counts them in `folders`.
folders=0
remove_empty_folders() {
  local dir
  while IFS= read -r dir || [ -n "$dir" ]; do
    while [ "${dir#"$prefix"/}" != "$dir" ] && rmdir -- "$dir" 2>/dev/null; do
      folders=$((folders + 1))
      dir="${dir%/*}"
    done
  done
}
if [ "$present" -eq 0 ]; then
  echo "$0: none of the $listed files that $manifest lists is there: nothing of that installation" \
    "is left under $prefix to remove (it was removed already, the install was refused or stopped" \
    "before it put a file in place, or the manifest is of another install)." >&2
  remove_empty_folders < <(sed 's|/[^/]*$||' "$manifest" | sort -ru)
  [ "$folders" -eq 0 ] || echo "Removed $folders empty folders of it under $prefix."
  say_aside >&2
  exit 1
fi

if [ -z "$record" ] || [ ! -f "$record" ]; then
  echo "$0: the installation under $prefix has no record of its files' checksums" \
    "(${record:-share/doc/station/installed-files.sha256}; it was installed before such records" \
    "were kept, or the record was removed): without it a changed file cannot be told from an installed one. Nothing was" \
    "removed. Install the same prefix again (cmake --install build --prefix $prefix), then" \
    "uninstall." >&2
  exit 1
fi
# What the installation holds: each file of its record, by its path under the prefix.
declare -A installed=()
relatives=()
while IFS= read -r line || [ -n "$line" ]; do
  [ -n "$line" ] || continue
  installed["${line#*  }"]="${line%%  *}"
  relatives+=("${line#*  }")
done <"$record"
record_folder="$(dirname -- "$record")"

# The checksum of each regular file among them, all at once.
regular=()
for relative in "${relatives[@]}"; do
  file="$prefix/$relative"
  if [ -f "$file" ] && [ ! -L "$file" ]; then regular+=("$file"); fi
done
declare -A sums=()
if [ "${#regular[@]}" -gt 0 ]; then
  while IFS= read -r -d '' line; do
    sums["${line#*  }"]="${line%%  *}"
  done < <(sha256sum -z -- "${regular[@]}" 2>/dev/null || true)
fi
removing=()
kept=()
for relative in "${relatives[@]}"; do
  file="$prefix/$relative"
  if [ -L "$file" ]; then
    kept+=("$file (a link to $(readlink -- "$file"))")
  elif [ ! -e "$file" ]; then
    continue
  elif [ -n "${sums[$file]:-}" ] && [ "${installed[$relative]}" = "${sums[$file]}" ]; then
    removing+=("$file")
  else
    kept+=("$file")
  fi
done
# What an install stopped part way left: notes without their lock (an install that has not ended is
# refused above), and a program's copy that a strip had begun beside the program.
left_over=()
for note in "$record_folder"/.install-*.pending "$record_folder"/.install-*.copies; do
  [ -e "$note" ] && left_over+=("$note")
done
while IFS= read -r file || [ -n "$file" ]; do
  for stripped in "$file".temp-stream-*; do
    [ -e "$stripped" ] && left_over+=("$stripped")
  done
done < <(sed -n '/\/bin\/station$/p; /\/station-simcontroller$/p' "$manifest")
# A file goes only with the right to write the folder that holds it: without it nothing is removed,
# and the uninstall says to run it with that right.
for file in "${removing[@]}" "${left_over[@]}"; do
  if [ ! -w "${file%/*}" ]; then
    echo "$0: this user ($(id -un)) may not remove the files of the installation under $prefix" \
      "(such as $file). Nothing was removed. Run the uninstall with the rights to, as the user" \
      "that installed it (for /usr/local, as root: sudo $0 $manifest)." >&2
    exit 1
  fi
done
# All at once; for each file still there, rm again alone, for its word on why it could not (after
# its last ": ").
failed=()
remove_all() {
  local file why
  [ "$#" -gt 0 ] || return 0
  rm -f -- "$@" 2>/dev/null || true
  for file in "$@"; do
    if [ -e "$file" ] || [ -L "$file" ]; then
      why="$(rm -f -- "$file" 2>&1)" || failed+=("$file (${why##*: })")
    fi
  done
}
remove_all "${removing[@]}" "${left_over[@]}"
removed=0
for file in "${removing[@]}"; do
  [ -e "$file" ] || [ -L "$file" ] || removed=$((removed + 1))
done
cleared=()
for file in "${left_over[@]}"; do
  [ -e "$file" ] || [ -L "$file" ] || cleared+=("$file")
done
# The record goes with the last of the files it covers: beside a kept file, one set aside or one
# that could not be removed it stays, so that a later uninstall still tells that file changed (and
# a later install, that one set aside did).
if [ "${#kept[@]}" -eq 0 ] && [ "${#aside[@]}" -eq 0 ] && [ "${#failed[@]}" -eq 0 ]; then
  remove_all "$record"
  [ -e "$record" ] || removed=$((removed + 1))
fi
# The folders that held the files, and those above them while they are empty.
remove_empty_folders < <({ for relative in "${relatives[@]}"; do file="$prefix/$relative"; echo "${file%/*}"; done
                           for file in "$record" "${left_over[@]}"; do echo "${file%/*}"; done
                           sed 's|/[^/]*$||' "$manifest"; } | sort -ru)
echo "Removed $removed files and $folders empty folders under $prefix."
if [ "${#kept[@]}" -gt 0 ]; then
  echo "Kept ${#kept[@]} files that changed since they were installed:"
  printf '  %s\n' "${kept[@]}"
fi
say_aside
if [ "${#cleared[@]}" -gt 0 ]; then
  echo "Removed ${#cleared[@]} files that an install stopped part way left:"
  printf '  %s\n' "${cleared[@]}"
fi
# Any other file in the installation's own folders: not installed by it (a default file that an
# earlier version installed without a record of it, one put there since).
declare -A named=()
for file in "${kept[@]}" "${aside[@]}" "${failed[@]}"; do named["${file%% (*}"]=1; done
named["$record"]=1
others=()
while IFS= read -r -d '' file; do
  [ -n "${named[$file]:-}" ] || others+=("$file")
done < <(for folder in "${share:-$prefix/share/station}" "$record_folder" "$prefix/libexec/station"; do
           [ -d "$folder" ] && find "$folder" ! -type d -print0
         done | sort -z)
if [ "${#others[@]}" -gt 0 ]; then
  echo "Left ${#others[@]} files in the installation's folders that it did not install:"
  printf '  %s\n' "${others[@]}"
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "Could not remove ${#failed[@]} files of the installation under $prefix; they stay, with its record" \
    "(run the uninstall again once they can be removed):"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
