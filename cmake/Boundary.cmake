# The line between the game and the engine, kept by the include path: a game file compiles against
# folders that hold only src/platform and the game's own folders, so an engine header is not there
# to be found, and the common entry headers of Bullet, SDL, GL and JSON resolve to a file that stops
# the compile with a message (the system include folder would find them otherwise).

# A folder under the build tree that holds a link to each of src/<folder>, so that "<folder>/x.h"
# resolves and nothing else under src does. Links to folders not made yet are fine.
function(bravada_include_root out name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Headers a game file must not include, shadowed for the game's compile only.
function(bravada_forbidden_headers out)
  set(root ${CMAKE_BINARY_DIR}/include/forbidden_in_game)
  foreach(header IN LISTS ARGN)
    set(text "#error \"${header}: game code includes only src/platform headers and the game's own\"\n")
    if(EXISTS ${root}/${header})
      file(READ ${root}/${header} old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL text)
      file(WRITE ${root}/${header} "${text}")
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()
