# SPDX-License-Identifier: GPL-2.0-or-later
# The high-resolution layer computes in float and double; its pictures must
# not depend on the machine or on the worker count. Every compile command of
# the layer, of the render layer's high-resolution transformation, and of the
# shell's menu art and clips that draw into it, must keep floating point
# strict: FMA contraction off, no fast math, no code tuned for the build
# machine, no x87 arithmetic (on 32-bit x86: SSE2 arithmetic asked for).
# Usage: cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<source> [-DX86_32=ON]
#        -P float_flags_check.cmake
file(READ "${COMPILE_COMMANDS}" json)
string(JSON count LENGTH "${json}")
set(checked 0)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  if(NOT file MATCHES "^${SOURCE_DIR}/hires/[^/]+\\.cpp$" AND
     NOT file STREQUAL "${SOURCE_DIR}/render/shape3d_transform_hires.cpp" AND
     NOT file MATCHES "^${SOURCE_DIR}/shell/(menu_art|opponent_animation|webm_demux)\\.cpp$")
    continue()
  endif()
  string(JSON command ERROR_VARIABLE no_command GET "${json}" ${i} command)
  if(no_command)
    string(JSON command GET "${json}" ${i} arguments)
  endif()
  set(wanted_flags -ffp-contract=off -fno-fast-math)
  if(X86_32)
    list(APPEND wanted_flags -msse2 -mfpmath=sse)
  endif()
  foreach(wanted ${wanted_flags})
    string(FIND "${command}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${file} is compiled without ${wanted}: ${command}")
    endif()
  endforeach()
  foreach(banned -ffast-math -Ofast -funsafe-math-optimizations -ffp-contract=fast -march=native -mfma -mfpmath=387
                 -mfpmath=sse,387 -mfpmath=387,sse -mfpmath=both)
    string(FIND "${command}" "${banned}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} is compiled with ${banned}: ${command}")
    endif()
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no compile command of the high-resolution layer in ${COMPILE_COMMANDS}")
endif()
# The files that must be among them: the render layer's high-resolution
# transformation and the cars' shadows.
foreach(required render/shape3d_transform_hires hires/shadow_casters hires/shadow_receivers)
  string(REPLACE "." "\\." pattern "${required}.cpp")
  if(NOT json MATCHES "${pattern}")
    message(FATAL_ERROR "no compile command of ${required}.cpp in ${COMPILE_COMMANDS}")
  endif()
endforeach()
message(STATUS "${checked} files of the high-resolution layer, its transformation and the menu art keep floating point strict")
