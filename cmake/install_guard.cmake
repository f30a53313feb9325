# The guard of an install (see install_aside.cmake), started by install_check.cmake in a session of
# its own (so that Ctrl+C, which ends the install, leaves it):
#   cmake -DSTATION_GUARD_ROOT=PREFIX -DSTATION_GUARD_RECORD=FILE -DSTATION_GUARD_ASIDE=FOLDER
#         -DSTATION_GUARD_LOCK=FILE -DSTATION_GUARD_PENDING=FILE -DSTATION_GUARD_COPIES=FILE
#         -DSTATION_GUARD_TOKEN=TOKEN -P install_guard.cmake
# It waits until the install's process has ended (its lock is free). When the install ended its
# work, it has removed the pending note and there is nothing to do. Otherwise (a copy failed, the
# install was stopped): each file still aside goes back in place, the install's temporary copies
# go, and the record takes the checksum of each other file that the install had already put in
# place (and is made, after a first install), so that the next install tells what is edited after
# it from what it copied.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/install_aside.cmake")

if(NOT EXISTS "${STATION_GUARD_PENDING}")
  return()
endif()
file(LOCK "${STATION_GUARD_LOCK}" GUARD PROCESS RESULT_VARIABLE _station_locked)
if(NOT _station_locked EQUAL 0)
  if(NOT EXISTS "${STATION_GUARD_PENDING}")
    return()
  endif()
  message(NOTICE "${STATION_GUARD_LOCK} cannot be locked (${_station_locked}): what the install into "
                 "${STATION_GUARD_ROOT} set aside stays in ${STATION_GUARD_ASIDE}; the next install puts it back.")
  return()
endif()
set(_station_report "")
if(EXISTS "${STATION_GUARD_PENDING}")
  file(STRINGS "${STATION_GUARD_PENDING}" _station_set_aside)
  station_put_back("${STATION_GUARD_ROOT}" "${STATION_GUARD_ASIDE}" "${_station_set_aside}" _station_back
                   _station_failed)

  set(_station_that_copied "")
  if(EXISTS "${STATION_GUARD_COPIES}")
    file(STRINGS "${STATION_GUARD_COPIES}" _station_that_copied)
  endif()
  station_remove_temporary_copies("${STATION_GUARD_ROOT}" "${_station_that_copied}" "${STATION_GUARD_TOKEN}"
                                  _station_temporary)
  station_record_copies("${STATION_GUARD_RECORD}" "${STATION_GUARD_ROOT}" "${_station_set_aside}"
                        "${_station_that_copied}" _station_copied)

  if(_station_back)
    list(LENGTH _station_back _station_count)
    station_path_lines("${STATION_GUARD_ROOT}" "${_station_back}" _station_list)
    string(APPEND _station_report
           "The install into ${STATION_GUARD_ROOT} ended before it was done; the ${_station_count} files that "
           "changed since they were installed, which it had set aside, are back in their places:${_station_list}\n")
  endif()
  if(_station_failed)
    list(LENGTH _station_failed _station_count)
    station_path_lines("${STATION_GUARD_ASIDE}" "${_station_failed}" _station_list)
    string(APPEND _station_report
           "The install into ${STATION_GUARD_ROOT} ended before it was done, and ${_station_count} files that "
           "changed since they were installed could not be put back in their places: they lie in "
           "${STATION_GUARD_ASIDE}, where the next install finds them:${_station_list}\n")
  endif()
  if(NOT _station_report)
    string(APPEND _station_report "The install into ${STATION_GUARD_ROOT} ended before it was done; each file it "
                                  "had put in place is whole.\n")
  endif()
  file(REMOVE "${STATION_GUARD_PENDING}" "${STATION_GUARD_COPIES}")
  station_remove_empty_folders("${STATION_GUARD_ASIDE}")
endif()
file(REMOVE "${STATION_GUARD_LOCK}")
# Said last: the install's output may be gone by now (a closed terminal or pipe).
if(_station_report)
  message(NOTICE "${_station_report}Install again to complete the installation.")
endif()
