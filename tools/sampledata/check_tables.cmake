# SPDX-License-Identifier: GPL-2.0-or-later
# Regenerates the built-in track tables into WORK_DIR and fails when they
# differ from the committed ones in SOURCE_DIR/simulation/generated.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${SAMPLEDATA} --tables ${WORK_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sampledata --tables failed (${status})")
endif()
foreach(name track_catalogue_data.h track_catalogue_data.cpp owoot_road_data.h owoot_road_data.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                  ${WORK_DIR}/${name} ${SOURCE_DIR}/simulation/generated/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "simulation/generated/${name} differs from the generator's output; "
                        "regenerate with: sampledata --tables simulation/generated")
  endif()
endforeach()
