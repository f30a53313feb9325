# The first step of `cmake --install`, before anything is copied: every program of the
# installation is built, and the prefix's share/station is no program folder (the station's
# default one, ~/.local/share/station, holds the live DBases/Out.Mdb and station.ini that the
# default files would overwrite and an uninstall would remove). Either fault ends the install with
# nothing copied. Set by the install step that includes this: STATION_INSTALL_PROGRAMS (the built
# programs), STATION_INSTALL_DATADIR (share, or what CMAKE_INSTALL_DATADIR names).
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
