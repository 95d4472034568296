# The browser build (Emscripten): the page's game (`bravada`: WebGL 2, touch, IndexedDB saves,
# content preloaded) written with its page into BRAVADA_WEB_SITE, and a window-less build for node
# (`bravada-node`) that runs headless on the real file system, for comparing with the native game.
set(BRAVADA_WEB_SITE "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")

# The renderer is the window's own; what is SDL's (window, mixer, SDL2_ttf, pacing) stays behind.
bravada_glob(WEB_RENDERER_SOURCES src/desktop)
list(FILTER WEB_RENDERER_SOURCES EXCLUDE REGEX
     "/(desktop_window|audio_mixer|window_runner|frame_pacer|text_face_ttf)\\.cpp$")
bravada_glob(WEB_SOURCES src/web)
add_library(bravada_web OBJECT ${WEB_RENDERER_SOURCES} ${WEB_SOURCES})
target_compile_options(bravada_web PRIVATE ${BRAVADA_WARNINGS})
target_link_libraries(bravada_web PUBLIC bravada_frontend)
target_include_directories(bravada_web SYSTEM PRIVATE "${BRAVADA_WEB_INCLUDE}/stb")

set(BRAVADA_FONT_DIR /usr/share/fonts/truetype/dejavu)
target_link_libraries(bravada PRIVATE bravada_web)
set_target_properties(bravada PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRAVADA_WEB_SITE}")
# Only the faces the game uses go with the page, where the native build looks for them.
target_link_options(bravada PRIVATE
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','UTF8ToString']" -sINVOKE_RUN=0
  "--preload-file=${BRAVADA_CONTENT_DIR}@/content"
  "--preload-file=${BRAVADA_FONT_DIR}/DejaVuSans.ttf@${BRAVADA_FONT_DIR}/DejaVuSans.ttf"
  "--preload-file=${BRAVADA_FONT_DIR}/DejaVuSans-Bold.ttf@${BRAVADA_FONT_DIR}/DejaVuSans-Bold.ttf")
# The page, its manifest, icons and service worker; the worker's cache is named after the build.
# Written on every build (it is quick), so an edit of the page alone shows too.
add_custom_target(bravada_site ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${BRAVADA_WEB_SITE} -DSOURCE=${CMAKE_SOURCE_DIR}/src/web/site
          -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  VERBATIM)
add_dependencies(bravada_site bravada)

add_executable(bravada-node src/main.cpp)
target_compile_options(bravada-node PRIVATE ${BRAVADA_WARNINGS})
target_link_libraries(bravada-node PRIVATE bravada_frontend bravada_game bravada_engine)
set_target_properties(bravada-node PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/node")
target_link_options(bravada-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=1)
