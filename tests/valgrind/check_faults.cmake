# Runs PROGRAM (faults.cpp) under VALGRIND and checks that memcheck reports both of its faults at
# the faulting function, with the block each fault concerns.
#   cmake -D VALGRIND=<valgrind> -D PROGRAM=<faults program> -P check_faults.cmake
# Valgrind's translation follows calls into small functions and then tells a fault in one by its
# caller's frame; without that (--vex-guest-chase=no) the first frame is the faulting function.
set(error_status 99)
execute_process(COMMAND ${VALGRIND} --error-exitcode=${error_status} --leak-check=no
                        --vex-guest-chase=no ${PROGRAM}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE report)
if(NOT status EQUAL error_status)
  message(FATAL_ERROR "expected exit status ${error_status} for memcheck's errors, got ${status}:\n"
                      "${report}")
endif()
set(frame "\n==[0-9]+== +at 0x[0-9A-F]+: [^\n]*")
foreach(expected
        "Invalid write of size 1${frame}write_past_the_end"
        "Invalid read of size 1${frame}read_the_released_block"
        "is 0 bytes after a [a-z -]*block of size 13 alloc'd"
        "is 100 bytes inside a block of size 200 free'd")
  if(NOT report MATCHES "${expected}")
    message(FATAL_ERROR "memcheck's report does not match \"${expected}\":\n${report}")
  endif()
endforeach()
