// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// What the image has in place of an operating system: a console, its end,
// the pages it maps, and a report of any exception.

namespace image {

void print(const char* text);
void print(long long number);
void printHex(unsigned long long number);

// Ends the emulation.
[[noreturn]] void shutdown();

// Makes the 4 KiB page at this page-aligned address unmapped, so that any
// access to it faults.
void unmapPage(const void* page);

// Said after an exception's report, where set: what was being done.
extern void (*describeWork)();

} // namespace image

// The checks, run once the machine is set up: whether all passed.
bool runChecks();
