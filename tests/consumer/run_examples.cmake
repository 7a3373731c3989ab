# Runs the examples, built against the install tree, in their build folder (where greet.lng
# was copied) and compares what each prints, through a pipe, with its expected output. The host
# pointers that reports give beside the heap's addresses change from run to run: "(0x55d0a4e6)"
# is compared as "(0x...)".
# Run as cmake -D EXPECTED=<folder of NAME.txt> -P run_examples.cmake in the examples' build.
set(runs
  "global_heap"
  "own_heap"
  "containers"
  "c_interface"
  "routed"
  "heap_page"
  "memory_bug"
  "greetings"
  "greetings Deutsch"
  "greetings Klingon")
set(expected_status 0 0 0 0 0 0 0 0 0 1)
foreach(run status IN ZIP_LISTS runs expected_status)
  string(REPLACE " " "-" name "${run}")
  separate_arguments(arguments UNIX_COMMAND "${run}")
  list(POP_FRONT arguments program)
  execute_process(COMMAND ./${program} ${arguments} OUTPUT_VARIABLE output RESULT_VARIABLE result)
  string(REGEX REPLACE "\\(0x[0-9a-f]+\\)" "(0x...)" output "${output}")
  file(READ ${EXPECTED}/${name}.txt expected)
  if(NOT output STREQUAL expected OR NOT result EQUAL status)
    message(SEND_ERROR "${name}: status ${result} (expected ${status}), printed:\n${output}"
                       "expected:\n${expected}")
  endif()
endforeach()
