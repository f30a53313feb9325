# The notes an install keeps, the files it sets aside, and what puts them back. Every install
# notes, before its first copy, what it copies; over an earlier installation, each file that changed
# since it was installed (an edited share/station/station.ini) lies, while the new installation is
# copied, in the aside folder share/doc/station/changed-since-installed/ at its path under the
# prefix, and goes back over the new copy as the install's last step (install_record.cmake). So
# that it goes back however the install ends (a copy that fails part way: a full disk, a read-only
# or immutable file; Ctrl+C), install_check.cmake starts a guard (install_guard.cmake) in a session
# of its own, which waits until the install's process has ended:
#   .install-TOKEN.lock     beside the record; the install holds its lock while it runs. It is made
#                           before the notes below, so notes without their lock were left by an
#                           install stopped before it copied anything (or by an earlier version's).
#   .install-TOKEN.pending  beside it; the paths under the prefix that the install set aside. The
#                           install removes it (and the lock file) as its very last step, so a
#                           pending note that outlives the install's process tells that the install
#                           did not end its work.
#   .install-TOKEN.copies   beside it; the checksum of each file the install copies as it stands,
#                           and "-" for each program (stripped as it is copied), so that a file it
#                           copied is told from one the administrator changed after it stopped.
#                           Its first line, STATION_INSTALL_WHOLE_COPIES, says that the install
#                           puts each file in whole (below): no file it names is one it cut short.
#                           Of the earlier versions' notes, without that line, those of installs
#                           that put each file in whole name the programs last, as they copied
#                           them; those of installs that copied straight into each file's place
#                           name them first, or not at all (station_copied_straight).
# Each file goes in whole or not at all (install_copy.cmake): it is written beside its place as
# .NAME.install-TOKEN, synced, and renamed over its place; what a stopped install left so, its guard
# or the next install removes by its token.
# Included by install_check.cmake, install_copy.cmake, install_record.cmake and install_guard.cmake.
set(STATION_INSTALL_WHOLE_COPIES "# each file is written beside its place and renamed over it whole")

# The folder the install puts its files under, $DESTDIR and the prefix, as an absolute path: a
# relative one is read from the folder `cmake --install` runs in, so that the manifest, the notes
# and the guard name the same folder from wherever they are read.
function(station_install_root out)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  cmake_path(ABSOLUTE_PATH root BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# Moves each of the files (paths under root) that still lies in the aside folder back to its place,
# over whatever stands there. out_back: the paths put back; out_failed: those that could not go back.
function(station_put_back root aside files out_back out_failed)
  set(back "")
  set(failed "")
  foreach(relative IN LISTS files)
    if(NOT EXISTS "${aside}/${relative}" AND NOT IS_SYMLINK "${aside}/${relative}")
      continue()
    endif()
    get_filename_component(folder "${root}/${relative}" DIRECTORY)
    if(NOT IS_DIRECTORY "${folder}")
      file(MAKE_DIRECTORY "${folder}")
    endif()
    file(RENAME "${aside}/${relative}" "${root}/${relative}" RESULT moved)
    if(moved EQUAL 0)
      list(APPEND back "${relative}")
    else()
      list(APPEND failed "${relative}")
    endif()
  endforeach()
  set(${out_back} "${back}" PARENT_SCOPE)
  set(${out_failed} "${failed}" PARENT_SCOPE)
endfunction()

# A path as a file(GLOB) pattern that matches that path alone, whatever it holds: "[", "*" and
# "?" are each put in a bracket of their own. The prefix, chosen by the administrator, may hold any
# of them ("/opt/st[1]"), and so may a checkout's folder.
function(station_glob_escape path out)
  string(REPLACE "[" "[[]" path "${path}")
  string(REPLACE "*" "[*]" path "${path}")
  string(REPLACE "?" "[?]" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# What a folder holds at any depth, as paths under it, sorted: out_files all but the folders (a
# link is one, whatever it links to, and is never followed), out_folders the folders.
function(station_folder_contents folder out_files out_folders)
  set(files "")
  set(folders "")
  set(to_list "")
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    set(to_list "${folder}")
  endif()
  list(LENGTH to_list left)
  while(left GREATER 0)
    list(POP_FRONT to_list dir)
    station_glob_escape("${dir}" pattern)
    file(GLOB names LIST_DIRECTORIES true RELATIVE "${dir}" "${pattern}/*")
    foreach(name IN LISTS names)
      file(RELATIVE_PATH relative "${folder}" "${dir}/${name}")
      if(IS_DIRECTORY "${dir}/${name}" AND NOT IS_SYMLINK "${dir}/${name}")
        list(APPEND folders "${relative}")
        list(APPEND to_list "${dir}/${name}")
      else()
        list(APPEND files "${relative}")
      endif()
    endforeach()
    list(LENGTH to_list left)
  endwhile()
  list(SORT files)
  list(SORT folders)
  set(${out_files} "${files}" PARENT_SCOPE)
  set(${out_folders} "${folders}" PARENT_SCOPE)
endfunction()

# Removes the folder and each folder in it that holds nothing, deepest first. Only an empty folder
# is removed (by rmdir, which removes nothing else): a folder that still holds a file stays, and so
# do the folders above it.
function(station_remove_empty_folders folder)
  if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
    return()
  endif()
  station_folder_contents("${folder}" files inside)
  set(deepest_first "")
  foreach(relative IN LISTS inside)
    list(APPEND deepest_first "${folder}/${relative}")
  endforeach()
  list(REVERSE deepest_first)
  execute_process(COMMAND rmdir -- ${deepest_first} "${folder}" OUTPUT_QUIET ERROR_QUIET)
endfunction()

# The files that lie in the aside folder, as paths under the prefix.
function(station_files_aside aside out)
  station_folder_contents("${aside}" files folders)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# The files an install places, from `sources` (STATION_INSTALL_SOURCES: "place=source" pairs, a
# place ending in "/" a folder's, a source "-PATH" the program PATH, stripped as it is copied): one
# "place=source" a file, in the order they are copied.
function(station_install_files sources out)
  set(files "")
  foreach(pair IN LISTS sources)
    if(NOT pair MATCHES "^([^=]+)=(.+)$")
      continue()
    endif()
    set(place "${CMAKE_MATCH_1}")
    set(source "${CMAKE_MATCH_2}")
    if(place MATCHES "/$")
      station_glob_escape("${source}" pattern)
      file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${source}" "${pattern}*")
      list(SORT found)
      foreach(name IN LISTS found)
        list(APPEND files "${place}${name}=${source}${name}")
      endforeach()
    else()
      list(APPEND files "${pair}")
    endif()
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# The checksums of the files an install copies (`sources` as for station_install_files), as
# "SHA-256  path under the prefix" lines, "-" in place of a program's, after the line that says each
# goes in whole: what its copies note holds.
function(station_copies_lines sources out)
  station_install_files("${sources}" files)
  set(lines "${STATION_INSTALL_WHOLE_COPIES}\n")
  foreach(entry IN LISTS files)
    string(REGEX MATCH "^([^=]+)=(.+)$" entry "${entry}")
    set(place "${CMAKE_MATCH_1}")
    set(source "${CMAKE_MATCH_2}")
    if(source MATCHES "^-")
      string(APPEND lines "-  ${place}\n")
    elseif(EXISTS "${source}")
      file(SHA256 "${source}" sum)
      string(APPEND lines "${sum}  ${place}\n")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Whether a copies note (`lines`) is of an install that copied straight into each file's place, so
# that a file it names may be one it cut short: TRUE unless the note says that each file goes in
# whole (its first line) or, of an earlier version, names a program after a file (an install that
# copied straight copied the programs first, and noted them so or not at all).
function(station_copied_straight lines out)
  set(straight TRUE)
  set(file_named FALSE)
  foreach(line IN LISTS lines)
    if(line STREQUAL STATION_INSTALL_WHOLE_COPIES OR (file_named AND line MATCHES "^-  "))
      set(straight FALSE)
      break()
    elseif(line MATCHES "^[0-9a-f]+  ")
      set(file_named TRUE)
    endif()
  endforeach()
  set(${out} ${straight} PARENT_SCOPE)
endfunction()

# The temporary copy of a place (a path) that the install with `token` writes before it renames
# it over the place.
function(station_temporary_copy place token out)
  get_filename_component(folder "${place}" DIRECTORY)
  get_filename_component(name "${place}" NAME)
  set(${out} "${folder}/.${name}.install-${token}" PARENT_SCOPE)
endfunction()

# Removes what the install with `token` left of its copies under root beside the places its copies
# note (`copies`, its lines) names: its temporary copies and the strip's own of them. out_removed:
# their paths.
function(station_remove_temporary_copies root copies token out_removed)
  set(removed "")
  set(folders "")
  foreach(line IN LISTS copies)
    if(line MATCHES "^([0-9a-f]+|-)  (.+)$")
      get_filename_component(folder "${root}/${CMAKE_MATCH_2}" DIRECTORY)
      list(APPEND folders "${folder}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    station_glob_escape("${folder}" pattern)
    file(GLOB found "${pattern}/.*.install-${token}*")
    foreach(path IN LISTS found)
      file(REMOVE "${path}")
      list(APPEND removed "${path}")
    endforeach()
  endforeach()
  set(${out_removed} "${removed}" PARENT_SCOPE)
endfunction()

# The checksum that `lines` (a copies note's lines) hold for the path under the prefix; empty when
# they hold none.
function(station_copy_sum lines relative out)
  set(sum "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9a-f]+|-)  (.+)$" AND CMAKE_MATCH_2 STREQUAL relative)
      set(sum "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  set(${out} "${sum}" PARENT_SCOPE)
endfunction()

# After an install that did not end its work: the record takes the checksum of each file that
# changed since the record was written and that the install had not set aside (set_aside, paths
# under root), and that is the install's copy: a file its copies note (copies, its lines) names
# with that checksum, or a program it names (whole or not stripped yet; a program written there
# since is taken for it too): the next install copies it again instead of keeping it as an edit.
# A copy the record does not hold yet (a first install, or one whose record was removed) is added
# to it, so that what is edited after such an install is kept too. Any other changed file (one the
# note names with another checksum, or does not name) changed after the install stopped: an edit,
# which the next install keeps. Without a note (an install of an earlier version), every changed
# file counts as its copy. out_updated: the paths of the install's copies.
function(station_record_copies record root set_aside copies out_updated)
  set(updated "")
  set(recorded "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" recorded)
  endif()
  set(lines "")
  set(listed "")
  foreach(line IN LISTS recorded)
    if(line MATCHES "^([0-9a-f]+)  (.+)$")
      set(sum "${CMAKE_MATCH_1}")
      set(relative "${CMAKE_MATCH_2}")
      list(APPEND listed "${relative}")
      list(FIND set_aside "${relative}" at)
      if(at EQUAL -1 AND EXISTS "${root}/${relative}" AND NOT IS_DIRECTORY "${root}/${relative}")
        file(SHA256 "${root}/${relative}" now)
        station_copy_sum("${copies}" "${relative}" copied)
        if(NOT now STREQUAL sum AND (NOT copies OR copied STREQUAL "-" OR now STREQUAL copied))
          set(line "${now}  ${relative}")
          list(APPEND updated "${relative}")
        endif()
      endif()
    endif()
    string(APPEND lines "${line}\n")
  endforeach()
  foreach(line IN LISTS copies)
    if(NOT line MATCHES "^([0-9a-f]+|-)  (.+)$")
      continue()
    endif()
    set(copied "${CMAKE_MATCH_1}")
    set(relative "${CMAKE_MATCH_2}")
    set(file "${root}/${relative}")
    list(FIND listed "${relative}" at)
    list(FIND set_aside "${relative}" aside)
    if(at GREATER -1 OR aside GREATER -1 OR NOT EXISTS "${file}" OR IS_DIRECTORY "${file}" OR IS_SYMLINK "${file}")
      continue()
    endif()
    file(SHA256 "${file}" now)
    if(copied STREQUAL "-" OR now STREQUAL copied)
      string(APPEND lines "${now}  ${relative}\n")
      list(APPEND updated "${relative}")
    endif()
  endforeach()
  if(updated)
    file(WRITE "${record}.part" "${lines}")
    file(RENAME "${record}.part" "${record}")
  endif()
  set(${out_updated} "${updated}" PARENT_SCOPE)
endfunction()

# The paths, one a line, each under root, for a message; a link is named with what it links to.
function(station_path_lines root files out)
  set(lines "")
  foreach(relative IN LISTS files)
    string(APPEND lines "\n  ${root}/${relative}")
    if(IS_SYMLINK "${root}/${relative}")
      file(READ_SYMLINK "${root}/${relative}" target)
      string(APPEND lines " (a link to ${target})")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
