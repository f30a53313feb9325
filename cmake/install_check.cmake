# The first step of `cmake --install`, before anything is copied: the build's manifest names this
# install, the prefix is UTF-8 and holds no ";", no more "[" than "]" (or "]" than "["), no "\" and
# no line break, every program of the
# installation is built, and the prefix's share/station is no program folder (the station's
# default one, ~/.local/share/station, holds the live DBases/Out.Mdb and station.ini that the
# default files would overwrite and an uninstall would remove). Each fault ends the install with
# nothing copied. Then what an earlier install stopped part way left is taken up, the notes of this
# install are written and its guard started (install_aside.cmake), and each file that changed since
# it was installed (its checksum no longer the one the installation's record holds: an edited
# share/station/station.ini), or that no record holds and differs from this version's copy, is moved
# aside, so that the copies do not overwrite it; install_record.cmake puts it back and lists it.
# Set by the install step that includes this: STATION_INSTALL_PROGRAMS (the built programs),
# STATION_INSTALL_DATADIR (share, or what CMAKE_INSTALL_DATADIR names), STATION_INSTALL_RECORD
# (the record's path under the prefix), STATION_INSTALL_SOURCES (what is installed where),
# STATION_INSTALL_BUILD_DIR (where `cmake --install` writes its manifest).
include("${CMAKE_CURRENT_LIST_DIR}/install_aside.cmake")
station_install_root(_station_root)

# The build's manifest names this install before anything else, one path a line: when it does not
# end (a full disk, Ctrl+C) or is refused, CMake does not write its own, and the uninstall is still
# of this install (which may have nothing to remove), never of the last one that ended elsewhere.
# A prefix with a line break in it cannot be named so (it is refused below): the manifest is empty.
station_install_files("${STATION_INSTALL_SOURCES}" _station_files)
set(_station_manifest_text "")
if(NOT _station_root MATCHES "\n")
  foreach(_station_entry IN LISTS _station_files)
    string(REGEX REPLACE "=.*$" "" _station_place "${_station_entry}")
    string(APPEND _station_manifest_text "${_station_root}/${_station_place}\n")
  endforeach()
  string(APPEND _station_manifest_text "${_station_root}/${STATION_INSTALL_RECORD}")
endif()
if(CMAKE_INSTALL_COMPONENT)
  file(WRITE "${STATION_INSTALL_BUILD_DIR}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt" "${_station_manifest_text}")
else()
  file(WRITE "${STATION_INSTALL_BUILD_DIR}/install_manifest.txt" "${_station_manifest_text}")
endif()

# The install keeps its paths in CMake's lists, which are split at each ";" where as many "[" as "]"
# stand before it (each "[" counts one up, each "]" one down): in a prefix with a ";", or with more
# of one square bracket than of the other, no path could be told from the next ("x]y[z" is one path,
# "x[y" is not). CMake's path commands read a "\" as a "/", so that the install would write its notes and
# copies under another folder than the prefix. And the manifest, one path a line, cannot name a
# prefix with a line break.
set(_station_two_paths "${_station_root}/a;${_station_root}/b")
list(LENGTH _station_two_paths _station_count)
if(_station_root MATCHES ";")
  message(FATAL_ERROR "${_station_root} holds a \";\", at which the install would split its paths (CMake's lists "
                      "are split there), so nothing was installed. Install into a prefix without \";\".")
elseif(NOT _station_count EQUAL 2)
  message(FATAL_ERROR "${_station_root} holds more \"[\" than \"]\", or more \"]\" than \"[\", so the install could "
                      "not tell its paths apart (CMake's lists read square brackets so), and nothing was installed. "
                      "Install into a prefix with as many \"[\" as \"]\", or without them.")
elseif(_station_root MATCHES "\\\\")
  message(FATAL_ERROR "${_station_root} holds a \"\\\", which CMake's path commands read as a \"/\" (the install "
                      "would write under another folder), so nothing was installed. Install into a prefix without "
                      "\"\\\".")
endif()
# The station finds its files beside its own folder, whose name it reads as UTF-8 (Qt reads every
# path so): under a prefix holding a byte that is not UTF-8 (a Latin-1 "St\xE4tion") it would look
# for them under another name. Its bytes are read as hexadecimal pairs, each character of UTF-8 one
# to four of them.
string(HEX "${_station_root}" _station_hex)
set(_station_continuation "[89ab][0-9a-f]")
string(JOIN "|" _station_utf8
  "[0-7][0-9a-f]"
  "c[2-9a-f]${_station_continuation}" "d[0-9a-f]${_station_continuation}"
  "e0[ab][0-9a-f]${_station_continuation}" "e[1-9a-cef]${_station_continuation}${_station_continuation}"
  "ed[89][0-9a-f]${_station_continuation}"
  "f0[9ab][0-9a-f]${_station_continuation}${_station_continuation}"
  "f[1-3]${_station_continuation}${_station_continuation}${_station_continuation}"
  "f48[0-9a-f]${_station_continuation}${_station_continuation}")
string(REGEX MATCH "^(${_station_utf8})*" _station_good "${_station_hex}")
string(LENGTH "${_station_good}" _station_good_digits)
string(LENGTH "${_station_hex}" _station_digits)
if(_station_good_digits LESS _station_digits)
  string(SUBSTRING "${_station_hex}" ${_station_good_digits} 2 _station_byte)
  string(TOUPPER "${_station_byte}" _station_byte)
  math(EXPR _station_good_bytes "${_station_good_digits} / 2")
  string(SUBSTRING "${_station_root}" 0 ${_station_good_bytes} _station_before)
  message(FATAL_ERROR "The prefix holds the byte ${_station_byte} (hex) after \"${_station_before}\", which is no UTF-8 "
                      "text: the station reads its folder's name as UTF-8 and would not find its files under it, so "
                      "nothing was installed. Install into a prefix whose name is UTF-8 (rename the folder, or give "
                      "another prefix).")
endif()
if(_station_root MATCHES "\n")
  message(FATAL_ERROR "The prefix holds a line break, which the install manifest (one path a line, by which "
                      "the uninstall finds the installation) cannot hold, so nothing was installed. Install "
                      "into a prefix without one.")
endif()

foreach(program IN LISTS STATION_INSTALL_PROGRAMS)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR
      "${program} is not built, so nothing was installed. Build the programs first "
      "(scripts/build.sh station station-simcontroller; ./run.sh and ./test.sh build them too), "
      "then install again.")
  endif()
endforeach()

if(IS_ABSOLUTE "${STATION_INSTALL_DATADIR}")
  set(_station_share "$ENV{DESTDIR}${STATION_INSTALL_DATADIR}/station")
else()
  set(_station_share "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${STATION_INSTALL_DATADIR}/station")
endif()
# The default program folder as the station finds it: under $XDG_DATA_HOME when that is an
# absolute path, else under ~/.local/share.
set(_station_data_home "$ENV{XDG_DATA_HOME}")
if(NOT IS_ABSOLUTE "${_station_data_home}")
  set(_station_data_home "$ENV{HOME}/.local/share")
endif()
# A path with its links resolved as far as it exists (the rest is not made yet).
function(_station_resolved path out)
  get_filename_component(path "${path}" ABSOLUTE)
  set(rest "")
  while(NOT EXISTS "${path}" AND NOT path STREQUAL "/")
    get_filename_component(name "${path}" NAME)
    get_filename_component(path "${path}" DIRECTORY)
    set(rest "/${name}${rest}")
  endwhile()
  get_filename_component(path "${path}" REALPATH)
  string(REGEX REPLACE "/$" "" path "${path}")
  set(${out} "${path}${rest}" PARENT_SCOPE)
endfunction()
_station_resolved("${_station_share}" _station_share_real)
_station_resolved("${_station_data_home}/station" _station_default_real)
set(_station_why "")
if(_station_share_real STREQUAL _station_default_real)
  set(_station_why "is the default program folder of this user")
elseif(EXISTS "${_station_share}/station.log" OR EXISTS "${_station_share}/.station.lock")
  set(_station_why "is a program folder that a station has run in (it holds station.log or .station.lock)")
endif()
if(_station_why)
  message(FATAL_ERROR
    "${_station_share} ${_station_why}: its files are the station's data (DBases/Out.Mdb, "
    "station.ini), which the default files would overwrite and an uninstall would remove. Nothing "
    "was installed. Install into another prefix, such as /usr/local (sudo cmake --install build "
    "--prefix /usr/local).")
endif()

# The files that changed since they were installed: moved aside (a rename, so that the file keeps
# its owner, rights and times), to be put back over the new copy at the end; a guard puts them back
# should the install end before that (install_aside.cmake).
set(_station_old_record "${_station_root}/${STATION_INSTALL_RECORD}")
get_filename_component(_station_record_folder "${_station_old_record}" DIRECTORY)
set(STATION_INSTALL_ASIDE "${_station_record_folder}/changed-since-installed")
set(STATION_INSTALL_KEPT "")
set(STATION_INSTALL_TOKEN "")
set(STATION_INSTALL_LOCK "")
set(STATION_INSTALL_PENDING "")
set(STATION_INSTALL_COPIES "")
# What this install copies: "place=source" a file (_station_files, above), and its copies note's
# lines.
station_copies_lines("${STATION_INSTALL_SOURCES}" _station_copies_text)
string(REGEX REPLACE "\n$" "" _station_copies "${_station_copies_text}")
string(REPLACE "\n" ";" _station_copies "${_station_copies}")

# The lock files of the installs into this prefix as they stand now (the prefix read as a path,
# never as a pattern).
station_glob_escape("${_station_record_folder}" _station_notes_pattern)
function(_station_install_locks out)
  file(GLOB locks "${_station_notes_pattern}/.install-*.lock")
  set(${out} "${locks}" PARENT_SCOPE)
endfunction()

# An earlier install into this prefix that has not ended holds its lock: nothing is done beside it.
# One whose lock is free ended without its guard (the machine stopped): what its guard would have
# done is done now (its temporary copies go, the record takes its copies), its notes go, and what
# it left aside is taken up below.
_station_install_locks(_station_locks)
set(_station_unended_copies "")  # the lines of such installs' copies notes
# Of those that copied straight into each file's place (of an earlier version, as its copies note
# tells), the lines of their copies notes and of their pending notes (what each set aside as an
# edit).
set(_station_straight_copies "")
set(_station_straight_aside "")
set(_station_left_over "")  # what installs stopped part way left, removed
# A note the install cannot write ends it, with a word on the rights it needs (not CMake's error
# of the note or its lock).
function(_station_cannot_write what)
  message(FATAL_ERROR "${what} cannot be written, so nothing was installed. Install with the rights to "
                      "write under ${_station_root} (sudo cmake --install build --prefix "
                      "${CMAKE_INSTALL_PREFIX}).")
endfunction()
function(_station_writable note)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${note}" RESULT_VARIABLE touched OUTPUT_QUIET ERROR_QUIET)
  if(NOT touched EQUAL 0)
    _station_cannot_write("${note}")
  endif()
endfunction()
# Takes an earlier install's lock (held by this process until released), or ends this install
# when that install still runs; `when` says when it started, for the message.
function(_station_take_lock lock when)
  file(LOCK "${lock}" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE locked)
  if(NOT locked EQUAL 0)
    message(FATAL_ERROR
      "Another install into ${_station_root}${when} has not ended (it holds ${lock}), so nothing was "
      "installed. Install again once it has ended.")
  endif()
endfunction()
foreach(_station_lock IN LISTS _station_locks)
  _station_writable("${_station_lock}")
  _station_take_lock("${_station_lock}" "")
  string(REGEX REPLACE "\\.lock$" ".pending" _station_pending "${_station_lock}")
  string(REGEX REPLACE "\\.lock$" ".copies" _station_copies_note "${_station_lock}")
  string(REGEX REPLACE "^.*/\\.install-(.*)\\.lock$" "\\1" _station_token "${_station_lock}")
  set(_station_that_copied "")
  if(EXISTS "${_station_copies_note}")
    file(STRINGS "${_station_copies_note}" _station_that_copied)
  endif()
  station_remove_temporary_copies("${_station_root}" "${_station_that_copied}" "${_station_token}" _station_temporary)
  list(APPEND _station_left_over ${_station_temporary})
  if(EXISTS "${_station_pending}")
    file(STRINGS "${_station_pending}" _station_set_aside)
    list(APPEND _station_unended_copies ${_station_that_copied})
    station_copied_straight("${_station_that_copied}" _station_straight)
    if(_station_straight)
      list(APPEND _station_straight_copies ${_station_that_copied})
      list(APPEND _station_straight_aside ${_station_set_aside})
    endif()
    station_record_copies("${_station_old_record}" "${_station_root}" "${_station_set_aside}"
                          "${_station_that_copied}" _station_copied)
    # Named: those of its copies that this install copies again, a program (copied on every install)
    # or a file that is not this version's yet. One it had put in place whole as this version has it
    # is installed.
    set(_station_again "")
    foreach(_station_relative IN LISTS _station_copied)
      station_copy_sum("${_station_copies}" "${_station_relative}" _station_ours)
      if(_station_ours STREQUAL "-")
        list(APPEND _station_again "${_station_relative}")
      elseif(NOT _station_ours STREQUAL "")
        file(SHA256 "${_station_root}/${_station_relative}" _station_now)
        if(NOT _station_now STREQUAL _station_ours)
          list(APPEND _station_again "${_station_relative}")
        endif()
      endif()
    endforeach()
    if(_station_again)
      station_path_lines("${_station_root}" "${_station_again}" _station_list)
      message(STATUS "An earlier install into ${_station_root} did not end; the files it was copying are "
                     "copied again:${_station_list}")
    endif()
  endif()
  file(LOCK "${_station_lock}" RELEASE)
  file(REMOVE "${_station_pending}" "${_station_copies_note}" "${_station_lock}")
endforeach()
# Notes without their lock: an install stopped before it copied anything left them (one of an
# earlier version wrote its notes before it took its lock). And a program's copy that a strip
# stopped with an install of an earlier version had begun (it stripped the program in its place).
file(GLOB _station_notes "${_station_notes_pattern}/.install-*.pending" "${_station_notes_pattern}/.install-*.copies")
foreach(_station_note IN LISTS _station_notes)
  string(REGEX REPLACE "\\.[a-z]+$" ".lock" _station_lock "${_station_note}")
  if(NOT EXISTS "${_station_lock}")
    file(REMOVE "${_station_note}")
    list(APPEND _station_left_over "${_station_note}")
  endif()
endforeach()
foreach(_station_line IN LISTS _station_copies)
  if(_station_line MATCHES "^-  (.+)$")
    station_glob_escape("${_station_root}/${CMAKE_MATCH_1}" _station_program)
    file(GLOB _station_stripped "${_station_program}.temp-stream-*")
    foreach(_station_file IN LISTS _station_stripped)
      file(REMOVE "${_station_file}")
      list(APPEND _station_left_over "${_station_file}")
    endforeach()
  endif()
endforeach()
if(_station_left_over)
  list(LENGTH _station_left_over _station_count)
  list(JOIN _station_left_over "\n  " _station_list)
  message(STATUS "Removed ${_station_count} files that an earlier install left as it was stopped:\n  ${_station_list}")
endif()

# What the record holds: the checksum of each installed file, by its path under the prefix.
set(_station_recorded "")
if(EXISTS "${_station_old_record}")
  file(STRINGS "${_station_old_record}" _station_recorded)
endif()
function(_station_recorded_sum relative out)
  set(sum "")
  foreach(line IN LISTS _station_recorded)
    if(line MATCHES "^([0-9a-f]+)  (.+)$")
      if(CMAKE_MATCH_2 STREQUAL relative)
        set(sum "${CMAKE_MATCH_1}")
        break()
      endif()
    endif()
  endforeach()
  set(${out} "${sum}" PARENT_SCOPE)
endfunction()

# Files that an install which did not end left aside (an install stopped with its guard, or one
# made before installs had guards): each is kept as a changed file (it stays aside and goes back
# at the end) where its place is empty, holds the file as installed, or holds that install's copy
# (the checksum its copies note gives the file). Where another file stands in its place (one the
# administrator put there since, or a copy that an earlier version's install cut short), which of
# the two is wanted is the administrator's call: nothing is installed.
station_files_aside("${STATION_INSTALL_ASIDE}" _station_left)
set(_station_unsure "")
foreach(_station_relative IN LISTS _station_left)
  set(_station_file "${_station_root}/${_station_relative}")
  if(EXISTS "${_station_file}" OR IS_SYMLINK "${_station_file}")
    _station_recorded_sum("${_station_relative}" _station_sum)
    station_copy_sum("${_station_unended_copies}" "${_station_relative}" _station_copied_sum)
    set(_station_now "")
    if(NOT IS_DIRECTORY "${_station_file}")
      file(SHA256 "${_station_file}" _station_now)
    endif()
    if(_station_now STREQUAL "" OR
       (NOT _station_now STREQUAL _station_sum AND NOT _station_now STREQUAL _station_copied_sum))
      string(APPEND _station_unsure "\n  ${STATION_INSTALL_ASIDE}/${_station_relative} (in its place: ${_station_file})")
      continue()
    endif()
  endif()
  list(APPEND STATION_INSTALL_KEPT "${_station_relative}")
endforeach()
if(_station_unsure)
  message(FATAL_ERROR
    "${STATION_INSTALL_ASIDE} holds files that an earlier install set aside and did not put back (it did "
    "not end), and another file stands in the place of each of these now:${_station_unsure}\nNothing was "
    "installed. Keep the one wanted in its place (move the file set aside there, or remove it), then install "
    "again.")
endif()
if(STATION_INSTALL_KEPT)
  list(LENGTH STATION_INSTALL_KEPT _station_count)
  station_path_lines("${STATION_INSTALL_ASIDE}" "${STATION_INSTALL_KEPT}" _station_list)
  message(STATUS "Found ${_station_count} files that an earlier install set aside and did not put back (it "
                 "did not end); they are kept in place of the new copies:${_station_list}")
endif()

# A file that an earlier install which did not end was copying straight into its place (an install
# of an earlier version: its copies note names the file, and its pending note does not name it as an
# edit it set aside) and that is the start of this version's copy, shorter, was cut short by that
# install (a full disk, the machine's stop): no byte of it is the administrator's, and it is copied
# again. Any other file that is such a start (one the record shows went in whole, or one that an
# install which puts each file in whole was copying, and the administrator emptied or cut lines
# from) is an edit. Never a program (its copy is stripped).
function(_station_cut_short file relative out)
  set(cut FALSE)
  station_copy_sum("${_station_straight_copies}" "${relative}" named)
  list(FIND _station_straight_aside "${relative}" edited)
  if(NOT named STREQUAL "" AND edited EQUAL -1)
    foreach(entry IN LISTS _station_files)
      if(entry MATCHES "^([^=]+)=([^-].*)$" AND CMAKE_MATCH_1 STREQUAL relative)
        file(SIZE "${file}" have)
        file(SIZE "${CMAKE_MATCH_2}" whole)
        if(have LESS whole)
          execute_process(COMMAND cmp -s -n ${have} -- "${file}" "${CMAKE_MATCH_2}" RESULT_VARIABLE differ
                          OUTPUT_QUIET ERROR_QUIET)
          if(differ EQUAL 0)
            set(cut TRUE)
          endif()
        endif()
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${cut} PARENT_SCOPE)
endfunction()
# A file whose checksum is not the one expected goes into the list named `changed`, or into
# _station_cut. A function, not a macro: a macro's arguments are read again as CMake's code, and a
# prefix may hold "${".
function(_station_weigh file relative expected changed)
  file(SHA256 "${file}" now)
  if(NOT now STREQUAL expected)
    _station_cut_short("${file}" "${relative}" is_cut)
    if(is_cut)
      list(APPEND _station_cut "${relative}")
      set(_station_cut "${_station_cut}" PARENT_SCOPE)
    else()
      list(APPEND ${changed} "${relative}")
      set(${changed} "${${changed}}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# The files that changed since they were installed (a link put in a file's place is the
# administrator's too, whatever it links to), and those cut short.
set(_station_changed "")
set(_station_cut "")
set(_station_recorded_paths "")
foreach(_station_line IN LISTS _station_recorded)
  if(NOT _station_line MATCHES "^([0-9a-f]+)  (.+)$")
    continue()
  endif()
  set(_station_sum "${CMAKE_MATCH_1}")
  set(_station_relative "${CMAKE_MATCH_2}")
  set(_station_file "${_station_root}/${_station_relative}")
  list(APPEND _station_recorded_paths "${_station_relative}")
  list(FIND STATION_INSTALL_KEPT "${_station_relative}" _station_at)
  if(_station_at GREATER -1)
    continue()
  elseif(IS_SYMLINK "${_station_file}")
    list(APPEND _station_changed "${_station_relative}")
    continue()
  elseif(IS_DIRECTORY "${_station_file}" OR NOT EXISTS "${_station_file}")
    continue()
  endif()
  _station_weigh("${_station_file}" "${_station_relative}" "${_station_sum}" _station_changed)
endforeach()
# Where no record holds a default file (share/station, the desktop entry), as after a first
# install that was stopped with its guard, or share/doc/station removed: one that differs from this
# version's copy is kept as a changed file, never overwritten in silence.
set(_station_unrecorded "")
foreach(_station_line IN LISTS _station_copies)
  if(NOT _station_line MATCHES "^([0-9a-f]+)  (.+)$")
    continue()
  endif()
  set(_station_copied "${CMAKE_MATCH_1}")
  set(_station_relative "${CMAKE_MATCH_2}")
  set(_station_file "${_station_root}/${_station_relative}")
  string(FIND "${_station_relative}" "${STATION_INSTALL_DATADIR}/station/" _station_at)
  if(NOT _station_at EQUAL 0 AND NOT _station_relative STREQUAL "${STATION_INSTALL_DATADIR}/applications/station.desktop")
    continue()
  endif()
  list(FIND _station_recorded_paths "${_station_relative}" _station_at)
  list(FIND STATION_INSTALL_KEPT "${_station_relative}" _station_kept)
  if(_station_at GREATER -1 OR _station_kept GREATER -1)
    continue()
  elseif(IS_SYMLINK "${_station_file}")
    list(APPEND _station_unrecorded "${_station_relative}")
  elseif(EXISTS "${_station_file}" AND NOT IS_DIRECTORY "${_station_file}")
    _station_weigh("${_station_file}" "${_station_relative}" "${_station_copied}" _station_unrecorded)
  endif()
endforeach()
list(APPEND _station_changed ${_station_unrecorded})
if(_station_cut)
  list(LENGTH _station_cut _station_count)
  station_path_lines("${_station_root}" "${_station_cut}" _station_list)
  message(STATUS "Copied again: ${_station_count} files that an earlier install left cut short (each holds the "
                 "start of this version's copy):${_station_list}")
endif()
if(_station_unrecorded)
  list(LENGTH _station_unrecorded _station_count)
  station_path_lines("${_station_root}" "${_station_unrecorded}" _station_list)
  message(STATUS "${_station_count} files that no record of ${_station_root} holds differ from this version's "
                 "copies:${_station_list}\nThey are kept as changed files (${_station_old_record} is missing or "
                 "does not name them).")
endif()

# The notes that the guard goes by, the lock it waits on, and the guard, before the first copy (on
# a first install too). The lock comes first, so that notes without their lock are left over.
string(TIMESTAMP _station_time "%Y%m%d%H%M%S%f" UTC)
string(RANDOM LENGTH 8 ALPHABET "0123456789abcdef" _station_token)
set(STATION_INSTALL_TOKEN "${_station_time}-${_station_token}")
set(STATION_INSTALL_LOCK "${_station_record_folder}/.install-${STATION_INSTALL_TOKEN}.lock")
set(STATION_INSTALL_PENDING "${_station_record_folder}/.install-${STATION_INSTALL_TOKEN}.pending")
set(STATION_INSTALL_COPIES "${_station_record_folder}/.install-${STATION_INSTALL_TOKEN}.copies")
if(NOT IS_DIRECTORY "${_station_record_folder}")
  if(EXISTS "${_station_record_folder}" OR IS_SYMLINK "${_station_record_folder}")
    message(FATAL_ERROR "${_station_record_folder} is no folder: the installation keeps its record and its README "
                        "there. Nothing was installed. Move it away, then install again.")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${_station_record_folder}" RESULT_VARIABLE _station_made
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT _station_made EQUAL 0)
    _station_cannot_write("${_station_record_folder}")
  endif()
endif()
execute_process(COMMAND test -w "${_station_record_folder}" RESULT_VARIABLE _station_writes)
if(NOT _station_writes EQUAL 0)
  _station_cannot_write("${STATION_INSTALL_LOCK}")
endif()
file(LOCK "${STATION_INSTALL_LOCK}" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE _station_locked)
if(NOT _station_locked EQUAL 0)
  file(REMOVE "${STATION_INSTALL_LOCK}")
  # The lock made here and gone before it was taken: another install's look below found it free
  # and without its notes, and removed it.
  if(_station_locked MATCHES "No such file or directory")
    message(FATAL_ERROR "Another install into ${_station_root} started at the same time and has not ended (it "
                        "removed ${STATION_INSTALL_LOCK} as this one made it), so nothing was installed. Install "
                        "again once it has ended.")
  endif()
  message(FATAL_ERROR "${STATION_INSTALL_LOCK} cannot be locked (${_station_locked}), so nothing was "
                      "installed. Install with the rights to write under ${_station_root}.")
endif()
# Another install that started while this one weighed the files (before it held a lock) holds its
# own now: this one installs nothing. Each looks after its lock is made, so of two at once no two
# copy together (the second to look, or both, refuse). A free lock without its notes is one that
# this look made anew as its install removed it, or one left over: it goes.
_station_install_locks(_station_locks)
foreach(_station_lock IN LISTS _station_locks)
  if(_station_lock STREQUAL STATION_INSTALL_LOCK)
    continue()
  endif()
  file(LOCK "${_station_lock}" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE _station_free)
  if(_station_free EQUAL 0)
    file(LOCK "${_station_lock}" RELEASE)
    string(REGEX REPLACE "\\.lock$" ".pending" _station_pending "${_station_lock}")
    if(NOT EXISTS "${_station_pending}")
      file(REMOVE "${_station_lock}")
    endif()
  else()
    file(LOCK "${STATION_INSTALL_LOCK}" RELEASE)
    file(REMOVE "${STATION_INSTALL_LOCK}")
    message(FATAL_ERROR "Another install into ${_station_root} started at the same time and has not ended (it "
                        "holds ${_station_lock}), so nothing was installed. Install again once it has ended.")
  endif()
endforeach()
set(_station_pending_lines "")
foreach(_station_relative IN LISTS STATION_INSTALL_KEPT _station_changed)
  string(APPEND _station_pending_lines "${_station_relative}\n")
endforeach()
file(WRITE "${STATION_INSTALL_COPIES}" "${_station_copies_text}")
file(WRITE "${STATION_INSTALL_PENDING}" "${_station_pending_lines}")
# The guard's output goes where the install's goes (this process's, as /proc names it), or nowhere.
# It ignores the terminal's Ctrl+C and Ctrl+\ from the start: until it has made its session, it is
# in the install's process group, which they end.
execute_process(
  COMMAND sh -c [[trap '' INT QUIT
                  setsid -f "$@" </dev/null >>"/proc/$PPID/fd/1" 2>>"/proc/$PPID/fd/2" ||
                  setsid -f "$@" </dev/null >/dev/null 2>&1]] station-install-guard
          "${CMAKE_COMMAND}" "-DSTATION_GUARD_ROOT=${_station_root}" "-DSTATION_GUARD_RECORD=${_station_old_record}"
          "-DSTATION_GUARD_ASIDE=${STATION_INSTALL_ASIDE}" "-DSTATION_GUARD_LOCK=${STATION_INSTALL_LOCK}"
          "-DSTATION_GUARD_PENDING=${STATION_INSTALL_PENDING}" "-DSTATION_GUARD_COPIES=${STATION_INSTALL_COPIES}"
          "-DSTATION_GUARD_TOKEN=${STATION_INSTALL_TOKEN}" -P "${CMAKE_CURRENT_LIST_DIR}/install_guard.cmake"
  RESULT_VARIABLE _station_guarded)
if(NOT _station_guarded EQUAL 0)
  file(REMOVE "${STATION_INSTALL_PENDING}" "${STATION_INSTALL_COPIES}" "${STATION_INSTALL_LOCK}")
  message(FATAL_ERROR "The guard that puts back the files an install sets aside, should it end early, did "
                      "not start (${_station_guarded}; it needs setsid, of util-linux), so nothing was installed.")
endif()

set(_station_moved_aside "")
foreach(_station_relative IN LISTS _station_changed)
  set(_station_file "${_station_root}/${_station_relative}")
  get_filename_component(_station_folder "${STATION_INSTALL_ASIDE}/${_station_relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${_station_folder}")
  # Never over a file that lies aside already (CMake's own NO_REPLACE leaves a hard link behind).
  set(_station_moved "a file of that name lies aside already")
  if(NOT EXISTS "${STATION_INSTALL_ASIDE}/${_station_relative}" AND NOT IS_SYMLINK "${STATION_INSTALL_ASIDE}/${_station_relative}")
    file(RENAME "${_station_file}" "${STATION_INSTALL_ASIDE}/${_station_relative}" RESULT _station_moved)
  endif()
  if(NOT _station_moved EQUAL 0)
    # Nothing is copied: the files moved aside by this install go back first.
    station_put_back("${_station_root}" "${STATION_INSTALL_ASIDE}" "${_station_moved_aside}" _station_back
                     _station_failed)
    file(REMOVE "${STATION_INSTALL_PENDING}" "${STATION_INSTALL_COPIES}" "${STATION_INSTALL_LOCK}")
    station_remove_empty_folders("${STATION_INSTALL_ASIDE}")
    # Another install that started at the same moment holds its lock now: it set the file aside.
    _station_install_locks(_station_locks)
    foreach(_station_lock IN LISTS _station_locks)
      _station_take_lock("${_station_lock}" " started at the same time and")
      file(LOCK "${_station_lock}" RELEASE)
    endforeach()
    message(FATAL_ERROR
      "${_station_file} changed since it was installed and cannot be kept aside while the "
      "installation is copied (${_station_moved}). Nothing was installed. Install with the rights "
      "to write under ${_station_root} (sudo cmake --install build --prefix ${CMAKE_INSTALL_PREFIX}).")
  endif()
  list(APPEND _station_moved_aside "${_station_relative}")
  list(APPEND STATION_INSTALL_KEPT "${_station_relative}")
endforeach()
if(STATION_INSTALL_KEPT)
  list(LENGTH STATION_INSTALL_KEPT _station_count)
  station_path_lines("${_station_root}" "${STATION_INSTALL_KEPT}" _station_list)
  message(STATUS "Set aside in ${STATION_INSTALL_ASIDE} while the installation is copied: ${_station_count} "
                 "files that changed since they were installed. They go back in place as the install ends, "
                 "however it ends:${_station_list}")
endif()
