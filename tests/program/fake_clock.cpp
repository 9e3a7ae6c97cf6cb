// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A clock for tests: time() answers the seconds in FAKE_CLOCK_SECONDS, or
// the real clock when it is not set.
#include <cstdlib>
#include <ctime>

extern "C" std::time_t time(std::time_t* t)
{
    std::time_t seconds = 0;
    if (const char* fixed = std::getenv("FAKE_CLOCK_SECONDS")) {
        seconds = static_cast<std::time_t>(std::strtoll(fixed, nullptr, 10));
    } else {
        std::timespec now{};
        if (std::timespec_get(&now, TIME_UTC) == TIME_UTC) {
            seconds = now.tv_sec;
        }
    }
    if (t != nullptr) {
        *t = seconds;
    }
    return seconds;
}
