# SPDX-License-Identifier: GPL-2.0-or-later
# The depth rule of the high-resolution layer compares in single precision:
# the layer compiles with the default float evaluation and refuses a build
# whose float expressions are evaluated in x87 precision (FLT_EVAL_METHOD 2).
# The x87 build is asked for without SSE as well, which clang needs on x86-64
# to accept -mfpmath=387 (GCC takes it either way).
# Usage: cmake -DCXX=<compiler> -DSOURCE_DIR=<source> -P float_eval_check.cmake
set(source "${SOURCE_DIR}/hires/hires_depth.cpp")
set(common -std=c++20 -fsyntax-only -I${SOURCE_DIR} ${source})
execute_process(COMMAND ${CXX} ${common} RESULT_VARIABLE plain_result ERROR_VARIABLE plain_errors)
if(NOT plain_result EQUAL 0)
  message(FATAL_ERROR "hires/hires_depth.cpp does not compile as it is:\n${plain_errors}")
endif()
execute_process(COMMAND ${CXX} -mno-sse -mfpmath=387 ${common} RESULT_VARIABLE x87_result ERROR_VARIABLE x87_errors)
if(x87_result EQUAL 0)
  message(FATAL_ERROR "hires/hires_depth.cpp compiles with x87 float arithmetic (-mno-sse -mfpmath=387)")
endif()
if(NOT x87_errors MATCHES "single precision")
  message(FATAL_ERROR "the x87 build fails for another reason than float precision:\n${x87_errors}")
endif()
message(STATUS "the layer compiles with single-precision float arithmetic and refuses x87 precision")
