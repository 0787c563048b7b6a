# Runs scripts/floors on the fixture tree: it must fail and name each fault with its file and line.
execute_process(COMMAND python3 ${ROOT}/scripts/floors ${ROOT}/tests/e2e/floors_fixture
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the floor check passed a tree with an upward include:\n${out}${err}")
endif()
foreach(expected
    "src/low/reach_up.cpp:3: low/ \\(floor 0\\) includes high/high.h of high/ \\(floor 10\\)"
    "src/high/insides.cpp:3: high/ includes low/inner.h, insides of low/"
    "lists low/gone.cpp high/high.h, which the tree no longer has"
    "floors: 3 upward include lines \\(1 listed exceptions, 1 not yet moved\\), 1 folder pairs")
  if(NOT "${out}${err}" MATCHES "${expected}")
    message(FATAL_ERROR "the floor check's report lacks \"${expected}\":\n${out}${err}")
  endif()
endforeach()
foreach(excused "src/low/excused.cpp" "src/low/debt.cpp")
  if("${err}" MATCHES "${excused}")
    message(FATAL_ERROR "the floor check reported ${excused}, which the table excuses:\n${err}")
  endif()
endforeach()
