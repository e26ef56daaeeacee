cmake_minimum_required(VERSION 3.25)
# One case of the folder-list check, run as: cmake -DCASE=.. -DWORK=.. -DHELPERS=.. -P this.
# WORK gets a small source tree; the case's list is checked against it.
include(${HELPERS})
file(REMOVE_RECURSE ${WORK})
function(touch path)
  file(WRITE ${WORK}/${path} "")
endfunction()
touch(game/core/Economy.cpp)
touch(game/rides/Ride.cpp)
touch(game/rides/detail/Seat.h)   # a subfolder belongs to its module
touch(tests/common/Probe.h)       # helpers without a suite of their own
touch(tests/game/core/CMakeLists.txt)
touch(tests/game/core/EconomyTest.cpp)

set(game_listed core rides)
set(suites_listed game/core)
if(CASE STREQUAL "missing")
  list(APPEND game_listed ghost)
elseif(CASE STREQUAL "unlisted")
  touch(game/roads/Road.cpp)
elseif(CASE STREQUAL "unlisted_suite")
  touch(tests/game/roads/CMakeLists.txt)
elseif(CASE STREQUAL "suite_without_list")
  file(REMOVE ${WORK}/tests/game/core/CMakeLists.txt)
  touch(tests/game/rides/CMakeLists.txt)
  set(suites_listed game/core game/rides)
elseif(NOT CASE STREQUAL "clean")
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

idle_check_folders(BASE ${WORK}/game LIST_FILE game.txt LISTED ${game_listed})
idle_check_folders(BASE ${WORK}/tests LIST_FILE tests.txt LISTED ${suites_listed} MARKER CMakeLists.txt)
message(STATUS "folders ok")
