# SPDX-License-Identifier: GPL-2.0-or-later
# Editors and clang-tidy know a source's flags from compile_commands.json. The
# sources compiled in batches (unity/TARGET_N.cpp, each including its sources
# by their path under the source tree) must each have an entry of their own
# there, with the batch's command: the same compiler and flags, only the
# source and object files differ, and the precompiled headers' list may be
# another target's copy of the same list.
# Usage: cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<source>
#        -P compile_commands_check.cmake
cmake_minimum_required(VERSION 3.25)

# A command without its source and object files, its precompiled headers'
# list named by its content (GCC names the list, "-include DIR/cmake_pch.hxx";
# clang names it and its compiled form, "DIR/cmake_pch.hxx.pch", each after
# -Xclang).
function(flags_of command out)
  string(REGEX REPLACE " -o [^ ]+" " -o OBJECT" command "${command}")
  string(REGEX REPLACE " -c [^ ]+" " -c SOURCE" command "${command}")
  if(command MATCHES " ([^ ]+/cmake_pch\\.hxx)( |$)")
    set(list_file "${CMAKE_MATCH_1}")
    file(MD5 "${list_file}" content)
    string(REPLACE "${list_file}" "PRECOMPILED(${content})" command "${command}")
  endif()
  set(${out} "${command}" PARENT_SCOPE)
endfunction()

# CMake writes an entry's fields a line each, the command before the file (a
# JSON parse per field took seconds for the few hundred entries).
file(STRINGS "${COMPILE_COMMANDS}" lines REGEX "^  \"(command|file)\": ")
set(batches "")
set(command "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  \"command\": \"(.*)\",?$")
    set(command "${CMAKE_MATCH_1}")
    continue()
  endif()
  if(NOT line MATCHES "^  \"file\": \"(.*)\",?$" OR command STREQUAL "")
    message(FATAL_ERROR "an entry without its command in ${COMPILE_COMMANDS}: ${line}")
  endif()
  set(file "${CMAKE_MATCH_1}")
  flags_of("${command}" flags)
  set(command "")
  # Every command of a file (a source may be compiled by more than one target).
  string(MD5 key "${file}")
  list(APPEND commands_${key} "${flags}")
  if(file MATCHES "/unity/[A-Za-z0-9_]+_[0-9]+\\.cpp$")
    list(APPEND batches "${file}")
    set(batch_flags_${key} "${flags}")
  endif()
endforeach()

set(checked 0)
set(problems "")
foreach(batch IN LISTS batches)
  string(MD5 batch_key "${batch}")
  file(STRINGS "${batch}" includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"(.*)\".*" "\\1" member "${line}")
    string(MD5 key "${SOURCE_DIR}/${member}")
    math(EXPR checked "${checked} + 1")
    if(NOT DEFINED commands_${key})
      string(APPEND problems "${member} (in ${batch}) has no entry\n")
    elseif(NOT "${batch_flags_${batch_key}}" IN_LIST commands_${key})
      string(APPEND problems "${member} has no entry with its batch's flags:\n  batch:  ${batch_flags_${batch_key}}\n  source: ${commands_${key}}\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "batched sources missing from ${COMPILE_COMMANDS}:\n${problems}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no batched source in ${COMPILE_COMMANDS}")
endif()
message(STATUS "${checked} batched sources have their batch's flags in compile_commands.json")
