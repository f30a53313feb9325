# The last step of `cmake --install`: the installation's record of what it put in place,
# STATION_INSTALL_RECORD (a path under the prefix), one "SHA-256  path under the prefix" line
# a file (the format of sha256sum). scripts/uninstall.sh removes only the files that are still
# as this record has them: a file changed since (an edited station.ini) stays. A file that an
# earlier installation's record holds and this version no longer installs keeps its line, so that
# the uninstall still removes it, or keeps and names it when it changed. The record is written
# whole (synced with the folders the copies were renamed into, then renamed into place) and goes
# into the install manifest. Then the files that changed since an earlier installation
# (STATION_INSTALL_KEPT, moved aside by install_check.cmake) are put back over the new copies and
# listed: the record holds the new copy's checksum, so that the uninstall and the next install
# still tell each from an installed one. Last, the notes that the install's guard goes by go
# (install_aside.cmake): the install has ended its work.
include("${CMAKE_CURRENT_LIST_DIR}/install_aside.cmake")
station_install_root(_station_root)
set(_station_record "${_station_root}/${STATION_INSTALL_RECORD}")
set(_station_lines "")
set(_station_installed "")
foreach(_station_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  if(IS_DIRECTORY "${_station_file}" OR NOT EXISTS "${_station_file}")
    continue()
  endif()
  file(SHA256 "${_station_file}" _station_sum)
  file(RELATIVE_PATH _station_relative "${_station_root}" "${_station_file}")
  list(APPEND _station_installed "${_station_relative}")
  string(APPEND _station_lines "${_station_sum}  ${_station_relative}\n")
endforeach()
if(EXISTS "${_station_record}")
  file(STRINGS "${_station_record}" _station_recorded)
  foreach(_station_line IN LISTS _station_recorded)
    if(_station_line MATCHES "^[0-9a-f]+  (.+)$")
      # Still there, or lying aside to go back.
      list(FIND _station_installed "${CMAKE_MATCH_1}" _station_at)
      list(FIND STATION_INSTALL_KEPT "${CMAKE_MATCH_1}" _station_aside)
      if(_station_at EQUAL -1 AND (_station_aside GREATER -1 OR EXISTS "${_station_root}/${CMAKE_MATCH_1}" OR
                                   IS_SYMLINK "${_station_root}/${CMAKE_MATCH_1}"))
        string(APPEND _station_lines "${_station_line}\n")
      endif()
    endif()
  endforeach()
endif()
message(STATUS "Installing: ${_station_record}")
file(WRITE "${_station_record}.part" "${_station_lines}")
execute_process(COMMAND sync -- "${_station_record}.part" ${STATION_INSTALL_FOLDERS} RESULT_VARIABLE _station_synced
                ERROR_VARIABLE _station_why)
if(NOT _station_synced EQUAL 0)
  file(REMOVE "${_station_record}.part")
  message(FATAL_ERROR "The installation's record cannot be written to the disk (${_station_why}).")
endif()
file(RENAME "${_station_record}.part" "${_station_record}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_station_record}")

if(STATION_INSTALL_KEPT)
  station_put_back("${_station_root}" "${STATION_INSTALL_ASIDE}" "${STATION_INSTALL_KEPT}" _station_back
                   _station_failed)
  if(_station_failed)
    # The guard tries once more as the install ends; what stays aside, the next install takes up.
    station_path_lines("${STATION_INSTALL_ASIDE}" "${_station_failed}" _station_list)
    message(FATAL_ERROR "These files changed since they were installed and cannot be put back in their "
                        "places; they lie in ${STATION_INSTALL_ASIDE}:${_station_list}")
  endif()
endif()
# The install has ended its work: its guard has nothing to do.
file(REMOVE "${STATION_INSTALL_PENDING}" "${STATION_INSTALL_COPIES}" "${STATION_INSTALL_LOCK}")
station_remove_empty_folders("${STATION_INSTALL_ASIDE}")
if(STATION_INSTALL_KEPT)
  list(LENGTH STATION_INSTALL_KEPT _station_count)
  station_path_lines("${_station_root}" "${STATION_INSTALL_KEPT}" _station_list)
  message(STATUS "Kept ${_station_count} files that changed since they were installed (the new "
                 "installation's version is not put in their place):${_station_list}")
endif()
