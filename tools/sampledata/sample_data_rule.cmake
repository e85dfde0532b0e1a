# SPDX-License-Identifier: GPL-2.0-or-later
# The build rule that writes a sample data folder with its generator, kept in
# a file of its own so that its test builds the same rule in a tiny project
# with a stand-in generator (tests/scripts/sample_data_rule_test.sh).

# Target TARGET writes FOLDER with the generator target GENERATOR
# ("GENERATOR --data FOLDER") when the folder is missing or the generator
# changed. The stamp FOLDER.stamp is written once the generator has succeeded,
# so a failed run is tried again; the default replay, among the last files
# written, stands for the folder, so a deleted folder is written again.
function(moltavex_sample_data_rule target generator folder)
  add_custom_command(OUTPUT ${folder}.stamp ${folder}/default.rpl
    COMMAND ${generator} --data ${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${folder}.stamp
    DEPENDS ${generator}
    COMMENT "Writing the sample data to ${folder}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${folder}.stamp)
endfunction()
