// SPDX-License-Identifier: GPL-2.0-or-later
// Entry point of the sample-data generator.
#include "tools/sampledata/sampledata.h"

int main(int argc, char** argv) { return sampledata_run(argc, argv); }
