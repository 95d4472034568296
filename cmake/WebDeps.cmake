# The libraries under an Emscripten build: Bullet as scripts/web built it from Debian's source
# (BRAVADA_WEB_DEPS), the header-only ones from the Debian packages the native build uses, seen
# through a folder of their own so no host header leaks in; and a <coroutine> for libc++ 13.
set(BRAVADA_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Bullet built for the web (scripts/web)")
if(NOT EXISTS "${BRAVADA_WEB_DEPS}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "Bullet for the web is missing in ${BRAVADA_WEB_DEPS}: run scripts/web")
endif()
set(BULLET_INCLUDE_DIRS "${BRAVADA_WEB_DEPS}/include/bullet")
set(BULLET_LIBRARIES "${BRAVADA_WEB_DEPS}/lib/libBulletDynamics.a" "${BRAVADA_WEB_DEPS}/lib/libBulletCollision.a"
    "${BRAVADA_WEB_DEPS}/lib/libLinearMath.a")

set(BRAVADA_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${BRAVADA_WEB_INCLUDE}")
foreach(dir nlohmann glm stb)
  file(CREATE_LINK "/usr/include/${dir}" "${BRAVADA_WEB_INCLUDE}/${dir}" SYMBOLIC)
endforeach()
configure_file("${CMAKE_SOURCE_DIR}/src/web/coroutine_shim.h" "${BRAVADA_WEB_INCLUDE}/coroutine" COPYONLY)
include_directories(SYSTEM "${BRAVADA_WEB_INCLUDE}")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(glm::glm INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)  # the game runs on one thread

# clang's names for the warnings; the coroutine shim is meant.
list(REMOVE_ITEM BRAVADA_WARNINGS -Wshadow=local)
list(APPEND BRAVADA_WARNINGS -Wno-deprecated-experimental-coroutine)

# Content and save errors are C++ exceptions caught by the loaders; without catching enabled the
# browser build would stop at the first damaged file instead of reporting it.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
