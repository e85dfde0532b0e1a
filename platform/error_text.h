// SPDX-License-Identifier: GPL-2.0-or-later
// The reasons that libraries give for a failure, read so that "none" (a null
// pointer, or an empty text) is told as such: a message never prints a null
// pointer, nor nothing where its reason should stand.
#pragma once

// What a message says when a library gives no reason.
constexpr const char* ERROR_TEXT_NONE = "no reason given";

// The text, or ERROR_TEXT_NONE when it is null or empty.
const char* error_text_or_none(const char* text);
// SDL's reason for the last failure on the calling thread.
const char* sdl3_error_text();
