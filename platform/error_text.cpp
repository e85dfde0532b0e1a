// SPDX-License-Identifier: GPL-2.0-or-later
// Library failure reasons with "none" told as such.
#include "platform/error_text.h"

#include <SDL3/SDL.h>

const char* error_text_or_none(const char* text)
{
    return text != nullptr && text[0] != '\0' ? text : ERROR_TEXT_NONE;
}

// SDL keeps its reason per thread and gives an empty text until a failure on
// that thread sets one (or after SDL_ClearError).
const char* sdl3_error_text() { return error_text_or_none(SDL_GetError()); }
