# The copies of `cmake --install`, after install_check.cmake: each file of STATION_INSTALL_SOURCES
# goes in whole or not at all. It is written beside its place under a temporary name
# (.NAME.install-TOKEN; a program stripped into it), synced to the disk, and only then renamed over
# its place: a full disk, a file-size limit or a stop leaves the file that stood there, never one
# cut short, and the temporary copies go with the install's guard or the next install
# (install_aside.cmake). The files of one source (share/station, a program, the desktop entry) are
# written first and then renamed together. A data file that already holds this version's bytes is
# left as it stands.
# Set by the install step: STATION_INSTALL_SOURCES, STATION_INSTALL_STRIP (the strip program, or
# empty), STATION_INSTALL_BUILD_DIR (where `cmake --install` writes its manifest); by
# install_check.cmake: STATION_INSTALL_TOKEN, STATION_INSTALL_RECORD.
include("${CMAKE_CURRENT_LIST_DIR}/install_aside.cmake")
set(_station_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# The build's manifest names this install before its first copy: when it does not end (a full disk,
# Ctrl+C), CMake does not write its own, and the uninstall is still of this installation, not of the
# last one that ended.
station_install_files("${STATION_INSTALL_SOURCES}" _station_files)
set(_station_manifest_lines "")
foreach(_station_entry IN LISTS _station_files)
  string(REGEX REPLACE "=.*$" "" _station_place "${_station_entry}")
  list(APPEND _station_manifest_lines "${_station_root}/${_station_place}")
endforeach()
list(APPEND _station_manifest_lines "${_station_root}/${STATION_INSTALL_RECORD}")
list(JOIN _station_manifest_lines "\n" _station_manifest_lines)
if(CMAKE_INSTALL_COMPONENT)
  file(WRITE "${STATION_INSTALL_BUILD_DIR}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt" "${_station_manifest_lines}")
else()
  file(WRITE "${STATION_INSTALL_BUILD_DIR}/install_manifest.txt" "${_station_manifest_lines}")
endif()

set(STATION_INSTALL_FOLDERS "")  # the folders renamed into, synced with the record
foreach(_station_pair IN LISTS STATION_INSTALL_SOURCES)
  station_install_files("${_station_pair}" _station_batch)
  set(_station_temporary "")
  set(_station_places "")
  foreach(_station_entry IN LISTS _station_batch)
    string(REGEX MATCH "^([^=]+)=(.+)$" _station_entry "${_station_entry}")
    set(_station_file "${_station_root}/${CMAKE_MATCH_1}")
    set(_station_source "${CMAKE_MATCH_2}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_station_file}")
    set(_station_program FALSE)
    if(_station_source MATCHES "^-(.*)$")
      set(_station_program TRUE)
      set(_station_source "${CMAKE_MATCH_1}")
    elseif(EXISTS "${_station_file}" AND NOT IS_SYMLINK "${_station_file}" AND NOT IS_DIRECTORY "${_station_file}")
      file(SHA256 "${_station_file}" _station_now)
      file(SHA256 "${_station_source}" _station_sum)
      if(_station_now STREQUAL _station_sum)
        message(STATUS "Up-to-date: ${_station_file}")
        continue()
      endif()
    endif()
    message(STATUS "Installing: ${_station_file}")
    station_temporary_copy("${_station_file}" "${STATION_INSTALL_TOKEN}" _station_copy)
    get_filename_component(_station_folder "${_station_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${_station_folder}")
    list(APPEND STATION_INSTALL_FOLDERS "${_station_folder}")
    set(_station_why "")
    if(_station_program AND STATION_INSTALL_STRIP)
      execute_process(COMMAND "${STATION_INSTALL_STRIP}" -o "${_station_copy}" "${_station_source}"
                      RESULT_VARIABLE _station_done ERROR_VARIABLE _station_why OUTPUT_QUIET)
      # Why: the line it wrote that names an error (not a crash dump), and the signal that ended it.
      if(_station_done EQUAL 0)
        set(_station_why "")
      else()
        string(REGEX MATCH "[^\n]*([Ee]rror|ERROR):[^\n]*" _station_line "${_station_why}")
        string(STRIP "${_station_line}" _station_why)
        string(FIND "${_station_why}" "${STATION_INSTALL_STRIP}" _station_at)
        if(_station_why STREQUAL "")
          set(_station_why "${STATION_INSTALL_STRIP}")
        elseif(NOT _station_at EQUAL 0)
          set(_station_why "${STATION_INSTALL_STRIP}: ${_station_why}")
        endif()
        if(NOT _station_done MATCHES "^[0-9]+$")
          string(APPEND _station_why " (${_station_done})")
        endif()
      endif()
    else()
      file(COPY_FILE "${_station_source}" "${_station_copy}" RESULT _station_done)
      if(NOT _station_done EQUAL 0)
        set(_station_why "${_station_done}")
      endif()
    endif()
    if(_station_why STREQUAL "")
      if(_station_program)
        file(CHMOD "${_station_copy}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                  WORLD_READ WORLD_EXECUTE)
      else()
        file(CHMOD "${_station_copy}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      endif()
    else()
      file(REMOVE "${_station_copy}" ${_station_temporary})
      message(FATAL_ERROR "${_station_file} cannot be installed: cannot copy file ${_station_source} to "
                          "${_station_copy} (${_station_why}).")
    endif()
    list(APPEND _station_temporary "${_station_copy}")
    list(APPEND _station_places "${_station_file}")
  endforeach()
  if(NOT _station_temporary)
    continue()
  endif()
  execute_process(COMMAND sync -- ${_station_temporary} RESULT_VARIABLE _station_synced ERROR_VARIABLE _station_why)
  if(NOT _station_synced EQUAL 0)
    file(REMOVE ${_station_temporary})
    message(FATAL_ERROR "The copies cannot be written to the disk (${_station_why}); nothing of ${_station_pair} "
                        "was put in place.")
  endif()
  foreach(_station_copy _station_file IN ZIP_LISTS _station_temporary _station_places)
    file(RENAME "${_station_copy}" "${_station_file}" RESULT _station_moved)
    if(NOT _station_moved EQUAL 0)
      file(REMOVE ${_station_temporary})
      message(FATAL_ERROR "${_station_file} cannot be installed: ${_station_copy} cannot be put in its place "
                          "(${_station_moved}).")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES STATION_INSTALL_FOLDERS)
