// The synthesizer library's licence notice that "--licenses" prints (the
// game and the frame-dump tool print the same text).
#pragma once

const char* synth_licence_notice();
