# Builds the consumer with the flags of the install tree's zoheap.pc, as a project without CMake
# would, and runs it. Run as cmake -D PKG_CONFIG=<program> -D CXX=<compiler> -D PREFIX=<tree>
# -D LIBDIR=<lib dir of the tree> -D SOURCE=<main.cpp> -D PROGRAM=<output> -P pkg_config.cmake.
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs zoheap OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror ${SOURCE} ${flags}
                        -o ${PROGRAM}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PROGRAM} COMMAND_ERROR_IS_FATAL ANY)
