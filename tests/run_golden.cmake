# Runs one script golden: RUNNER SCRIPT WORK are given with -D.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
set(expected_out "${dir}/${name}.out")
set(expected_code 0)
if(EXISTS "${dir}/${name}.code")
  file(STRINGS "${dir}/${name}.code" expected_code LIMIT_COUNT 1)
endif()
set(args "")
if(EXISTS "${dir}/${name}.args")
  file(STRINGS "${dir}/${name}.args" args)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${RUNNER} ${SCRIPT} ${args}
  INPUT_FILE /dev/null
  WORKING_DIRECTORY ${WORK}
  OUTPUT_FILE ${WORK}/actual.out
  ERROR_VARIABLE err
  RESULT_VARIABLE code
  TIMEOUT 60)
file(READ ${WORK}/actual.out actual HEX)
set(expected "")
if(EXISTS ${expected_out})
  file(READ ${expected_out} expected HEX)
endif()
set(failed FALSE)
if(NOT actual STREQUAL expected)
  file(READ ${WORK}/actual.out shown)
  message(SEND_ERROR "output differs from ${expected_out}; got:\n${shown}\n"
          "(compare: diff ${expected_out} ${WORK}/actual.out)")
  set(failed TRUE)
endif()
if(NOT code STREQUAL expected_code)
  message(SEND_ERROR "exit status ${code}, expected ${expected_code}\n${err}")
endif()
