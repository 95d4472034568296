# The SDL2 + OpenGL window front end. Included by the top CMakeLists.txt when BRAVADA_DESKTOP is ON.
# Its objects go into `bravada`; a static initialiser in src/desktop registers the window runner, so
# the command line opens a window unless --headless is given.
pkg_check_modules(BRAVADA_DESKTOP_DEPS REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf SDL2_mixer epoxy)

bravada_glob(DESKTOP_SOURCES src/desktop)
list(FILTER DESKTOP_SOURCES EXCLUDE REGEX "/text_face_stb\\.cpp$")  # the browser's font backend
add_library(bravada_desktop OBJECT ${DESKTOP_SOURCES})
target_compile_options(bravada_desktop PRIVATE ${BRAVADA_WARNINGS})
target_include_directories(bravada_desktop SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(bravada_desktop PUBLIC bravada_frontend PkgConfig::BRAVADA_DESKTOP_DEPS)

target_link_libraries(bravada PRIVATE bravada_desktop)
