// SPDX-License-Identifier: GPL-2.0-or-later
// The sample-data generator's program: command line, the description built
// and compiled, the checks, and the outputs.
#pragma once

// "--tables DIR" writes the generated table source into DIR, "--data DIR" the
// sample data directory; both may be given; "--previews" adds WAV previews of
// the songs in the data directory's "previews". The checks run first; any
// failure is reported on stderr and nothing is written. Returns the exit
// status.
int sampledata_run(int argc, char** argv);
