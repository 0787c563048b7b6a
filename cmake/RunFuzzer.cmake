# Runs one libFuzzer target for a bounded time on a scratch corpus seeded from the repository. One input
# may take up to 30 s: sanitized runs on a loaded machine are slow, and only a hang should fail.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
          -artifact_prefix=${SCRATCH}/ ${SCRATCH} ${SEEDS} ${EXTRA_SEEDS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} found a fault (status ${status}); the input is in ${SCRATCH}")
endif()
