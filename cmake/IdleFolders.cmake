# idle_check_folders(BASE <dir> LIST_FILE <file> LISTED <folder>... [MARKER <file name>])
#
# The build names its folders one by one; this keeps that list and the tree in step, both
# ways, so a folder is never skipped in silence:
#   - every LISTED folder must exist under BASE (a typo or a folder lost in a merge stops
#     the configure instead of dropping its code, or a whole test suite, from the build);
#   - every folder under BASE that holds code must be LISTED (a new folder nobody added
#     stops the configure instead of never being compiled).
# Without MARKER, a folder is a top folder of BASE holding a .cpp or .h anywhere inside it
# (game/rides/detail belongs to game/rides). With MARKER, a folder is any folder under BASE
# holding a file of that name, named by its path from BASE (tests: engine/core).
# Errors name LIST_FILE, where the list is kept.
function(idle_check_folders)
  cmake_parse_arguments(F "" "BASE;LIST_FILE;MARKER" "LISTED" ${ARGN})
  # Re-run the configure when a folder appears, as the globs of the sources do.
  set(depends CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(depends "")
  endif()

  foreach(folder IN LISTS F_LISTED)
    if(NOT IS_DIRECTORY "${F_BASE}/${folder}")
      message(FATAL_ERROR "${F_LIST_FILE} lists ${folder}, but ${F_BASE}/${folder} does not exist: "
                          "restore the folder or take it off the list")
    endif()
    if(F_MARKER AND NOT EXISTS "${F_BASE}/${folder}/${F_MARKER}")
      message(FATAL_ERROR "${F_LIST_FILE} lists ${folder}, but ${F_BASE}/${folder} has no ${F_MARKER}")
    endif()
  endforeach()

  if(F_MARKER)
    file(GLOB_RECURSE found ${depends} RELATIVE "${F_BASE}" "${F_BASE}/*/${F_MARKER}")
  else()
    file(GLOB_RECURSE found ${depends} RELATIVE "${F_BASE}" "${F_BASE}/*/*.cpp" "${F_BASE}/*/*.h")
  endif()
  set(folders "")
  foreach(path IN LISTS found)
    get_filename_component(folder "${path}" DIRECTORY)
    if(NOT F_MARKER)
      string(REGEX REPLACE "/.*" "" folder "${folder}")
    endif()
    list(APPEND folders "${folder}")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  foreach(folder IN LISTS folders)
    if(NOT folder IN_LIST F_LISTED)
      message(FATAL_ERROR "${F_BASE}/${folder} holds code but is not listed in ${F_LIST_FILE}: "
                          "add it there (one line per folder)")
    endif()
  endforeach()
endfunction()
