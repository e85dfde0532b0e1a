# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a fresh prefix and runs the installed programs from
# there: the game's "--version" and "--licenses", and the frame-dump tool on a
# copy of the sample data. Checks the installed layout on the way.
foreach(var BUILD_DIR WORK_DIR SAMPLE_DATA)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()

include(GNUInstallDirs)
foreach(path
    bin/moltavex bin/quorvane bin/zembrit bin/qvd_bmp_to_png bin/sampledata
    ${CMAKE_INSTALL_LIBDIR}/libvelto-opl2.so include/velto_opl2.h
    share/doc/moltavex/COPYING share/doc/moltavex/COPYING.LESSER
    share/doc/moltavex/NOTICES share/doc/moltavex/README.md)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# The installed programs run from a directory outside the build tree.
set(ENV{SDL_VIDEO_DRIVER} dummy)
set(ENV{SDL_AUDIO_DRIVER} dummy)
execute_process(COMMAND ${prefix}/bin/moltavex --version WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Tarvendal Vrombo \\(Moltavex\\)\nVersion ")
  message(FATAL_ERROR "installed moltavex --version: status ${status}\n${out}${err}")
endif()
execute_process(COMMAND ${prefix}/bin/moltavex --licenses WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "share/doc/moltavex/COPYING.LESSER")
  message(FATAL_ERROR "installed moltavex --licenses: status ${status}\n${out}${err}")
endif()

file(COPY ${SAMPLE_DATA}/ DESTINATION ${WORK_DIR}/data)
execute_process(COMMAND ${prefix}/bin/quorvane --data-dir ${WORK_DIR}/data default 1 0
                WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK_DIR}/data/default.QVD)
  message(FATAL_ERROR "installed quorvane on the sample data: status ${status}\n${out}${err}")
endif()
file(STRINGS ${WORK_DIR}/data/default.QVD lines LIMIT_COUNT 2)
list(GET lines 0 header)
if(NOT header MATCHES "^QUORVANE 2")
  message(FATAL_ERROR "installed quorvane wrote no hash file: ${header}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
