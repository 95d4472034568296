# Runs the save-file fuzzer for a bounded time from the checked-in seeds.
# -D FUZZER=<binary or empty> -D SEEDS=<dir> -D WORK=<dir> -D SECONDS=<n>
if(NOT FUZZER OR NOT EXISTS "${FUZZER}")
  message(FATAL_ERROR "the save-file fuzzer was not built: clang++ with libFuzzer is needed (scripts/install-deps --test)")
endif()
# New inputs go to a scratch folder; the seed folder is only read.
file(REMOVE_RECURSE "${WORK}/corpus")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64
          -max_len=65536 -print_final_stats=1 "-artifact_prefix=${WORK}/artifacts/"
          "${WORK}/corpus" "${SEEDS}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the save-file fuzzer failed (exit ${rc}); the input that did it is in ${WORK}/artifacts")
endif()
