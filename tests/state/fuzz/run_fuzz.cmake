# Runs a fuzzer for a bounded time from checked-in or shipped seeds.
# -D FUZZER=<binary or empty> -D SEEDS=<dir>[|<dir>...] -D WORK=<dir> -D SECONDS=<n>
# optional: -D WHAT=<what it reads, for messages> -D RANDOM_SEED=<n> (fixed, so a run can be repeated)
if(NOT WHAT)
  set(WHAT "save-file")
endif()
if(NOT FUZZER OR NOT EXISTS "${FUZZER}")
  message(FATAL_ERROR "the ${WHAT} fuzzer was not built: clang++ with libFuzzer is needed (scripts/install-deps --test)")
endif()
string(REPLACE "|" ";" seed_dirs "${SEEDS}")
set(seed_arg)
if(DEFINED RANDOM_SEED)
  set(seed_arg -seed=${RANDOM_SEED})
endif()
# New inputs go to a scratch folder; the seed folders are only read.
file(REMOVE_RECURSE "${WORK}/corpus")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64
          -max_len=65536 -print_final_stats=1 ${seed_arg} "-artifact_prefix=${WORK}/artifacts/"
          "${WORK}/corpus" ${seed_dirs}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the ${WHAT} fuzzer failed (exit ${rc}); the input that did it is in ${WORK}/artifacts")
endif()
