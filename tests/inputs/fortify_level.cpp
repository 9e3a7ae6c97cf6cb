// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Prints the level at which the C library fortifies the calls of a
// source compiled as this one is: with the program's or the library's
// own settings.

#include <cstdio>

int main()
{
    std::printf("%d\n", __USE_FORTIFY_LEVEL);
    return 0;
}
