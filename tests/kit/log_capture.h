// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit (header only): the capture of the program's log lines while a
// capture object lives.
#pragma once

#include <SDL3/SDL.h>

#include <initializer_list>
#include <string>
#include <vector>

// Collects the program's log lines while it lives.
class kit_log_capture {
public:
    kit_log_capture()
    {
        SDL_GetLogOutputFunction(&previous_, &previous_data_);
        SDL_SetLogOutputFunction(record, this);
    }
    ~kit_log_capture() { SDL_SetLogOutputFunction(previous_, previous_data_); }
    kit_log_capture(const kit_log_capture&) = delete;
    kit_log_capture& operator=(const kit_log_capture&) = delete;

    std::vector<std::string> lines;
    // True when some line contains every one of the parts.
    bool has(std::initializer_list<const char*> parts) const
    {
        for (const std::string& line : lines) {
            bool all = true;
            for (const char* part : parts) all = all && line.find(part) != std::string::npos;
            if (all) return true;
        }
        return false;
    }

private:
    static void record(void* self, int, SDL_LogPriority, const char* message)
    {
        static_cast<kit_log_capture*>(self)->lines.emplace_back(message);
    }
    SDL_LogOutputFunction previous_ = nullptr;
    void* previous_data_ = nullptr;
};
