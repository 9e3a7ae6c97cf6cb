// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Compiled with the library's own settings, code that shows what its
// hardening gives, where the library's code may have none to show: a
// local array (the stack protector's canary), a frame larger than a page
// (the stack clash protection's probes). Only read, never run.

void fill(char* buffer, int size);

int guardedFrame(int n)
{
    char small[64];
    fill(small, n);
    return small[0];
}

int probedFrame(int n)
{
    constexpr int pages = 16;
    char large[pages * 4096];
    fill(large, n);
    return large[n];
}
