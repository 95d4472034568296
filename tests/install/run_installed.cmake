# -D BUILD=<build tree> -D WORK=<scratch folder> -D SAVE_SAMPLE=<a save file>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/elsewhere")
set(prefix "${WORK}/prefix")

function(expect_run name expected_rc expected_text)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}/elsewhere" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "${name}: exit ${rc}, expected ${expected_rc}\n${out}")
  endif()
  string(FIND "${out}" "${expected_text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the output does not say \"${expected_text}\"\n${out}")
  endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" RESULT_VARIABLE rc
                OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (exit ${rc})")
endif()
foreach(f bin/bravada bin/bravada-save share/bravada/content/Scenes/Loader.json share/bravada/content/settings.json)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "the install has no ${f}")
  endif()
endforeach()

# The installed game finds its installed content, from any working folder, with nothing set.
set(game ${CMAKE_COMMAND} -E env --unset=BRAVADA_CONTENT "${prefix}/bin/bravada" --headless --frames 300
    --data-dir "${WORK}/data")
expect_run("installed game" 0 "engine: scene 1 (Scenes/Game) loaded" ${game})
expect_run("installed bravada-save" 0 "\"currentLevel\"" "${prefix}/bin/bravada-save" dump "${SAVE_SAMPLE}")

# Without its content it says where it looked, and BRAVADA_CONTENT points it elsewhere.
file(RENAME "${prefix}/share/bravada/content" "${WORK}/moved")
expect_run("installed game without content" 1 "no content folder (looked in ${prefix}/share/bravada/content" ${game})
expect_run("installed game with BRAVADA_CONTENT" 0 "engine: scene 1 (Scenes/Game) loaded"
           ${CMAKE_COMMAND} -E env "BRAVADA_CONTENT=${WORK}/moved" "${prefix}/bin/bravada" --headless --frames 300
           --data-dir "${WORK}/data")
