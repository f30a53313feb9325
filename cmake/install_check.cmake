# The first step of `cmake --install`, before anything is copied: every program of the
# installation is built, and the prefix's share/station is no program folder (the station's
# default one, ~/.local/share/station, holds the live DBases/Out.Mdb and station.ini that the
# default files would overwrite and an uninstall would remove). Either fault ends the install with
# nothing copied. Then, over an earlier installation, each file that changed since it was installed
# (its checksum no longer the one its record holds: an edited share/station/station.ini) is moved
# aside, so that the copies do not overwrite it; install_record.cmake puts it back and lists it.
# Set by the install step that includes this: STATION_INSTALL_PROGRAMS (the built programs),
# STATION_INSTALL_DATADIR (share, or what CMAKE_INSTALL_DATADIR names), STATION_INSTALL_RECORD
# (the record's path under the prefix).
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

# The files an earlier installation's record holds that changed since: moved aside (a rename, so
# that the file keeps its owner, rights and times), to be put back over the new copy at the end.
set(_station_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_station_old_record "${_station_root}/${STATION_INSTALL_RECORD}")
set(STATION_INSTALL_KEPT "")
get_filename_component(STATION_INSTALL_ASIDE "${_station_old_record}" DIRECTORY)
set(STATION_INSTALL_ASIDE "${STATION_INSTALL_ASIDE}/changed-since-installed")
if(EXISTS "${_station_old_record}")
  file(STRINGS "${_station_old_record}" _station_recorded)
  foreach(_station_line IN LISTS _station_recorded)
    if(NOT _station_line MATCHES "^([0-9a-f]+)  (.+)$")
      continue()
    endif()
    set(_station_sum "${CMAKE_MATCH_1}")
    set(_station_relative "${CMAKE_MATCH_2}")
    set(_station_file "${_station_root}/${_station_relative}")
    if(IS_DIRECTORY "${_station_file}" OR NOT EXISTS "${_station_file}")
      continue()
    endif()
    file(SHA256 "${_station_file}" _station_now)
    if(_station_now STREQUAL _station_sum)
      continue()
    endif()
    get_filename_component(_station_folder "${STATION_INSTALL_ASIDE}/${_station_relative}" DIRECTORY)
    file(MAKE_DIRECTORY "${_station_folder}")
    file(RENAME "${_station_file}" "${STATION_INSTALL_ASIDE}/${_station_relative}" RESULT _station_moved)
    if(NOT _station_moved EQUAL 0)
      # Nothing is copied: the files moved aside so far go back first.
      foreach(_station_back IN LISTS STATION_INSTALL_KEPT)
        file(RENAME "${STATION_INSTALL_ASIDE}/${_station_back}" "${_station_root}/${_station_back}")
      endforeach()
      file(REMOVE_RECURSE "${STATION_INSTALL_ASIDE}")
      message(FATAL_ERROR
        "${_station_file} changed since it was installed and cannot be kept aside while the "
        "installation is copied (${_station_moved}). Nothing was installed. Install with the rights "
        "to write under ${_station_root} (sudo cmake --install build --prefix ${CMAKE_INSTALL_PREFIX}).")
    endif()
    list(APPEND STATION_INSTALL_KEPT "${_station_relative}")
  endforeach()
endif()
