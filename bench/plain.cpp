// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include "contenders.hpp"

namespace plain {

int minimum(const int* pole, int pocet)
{
    // Reads the first element before checking pocet, so the array must hold at least one.
    int m = pole[0];
    for (int i = 1; i < pocet; i++) {
        if (pole[i] < m) {
            m = pole[i];
        }
    }
    return m;
}

int maximum(const int* pole, int pocet)
{
    int m = pole[0];
    for (int i = 1; i < pocet; i++) {
        if (pole[i] > m) {
            m = pole[i];
        }
    }
    return m;
}

int soucet(const int* pole, int pocet)
{
    // Unsigned, so overflow wraps instead of being undefined: 2147483647 + 1 comes back as
    // -2147483648.
    unsigned s = 0;
    for (int i = 0; i < pocet; i++) {
        s += static_cast<unsigned>(pole[i]);
    }
    return static_cast<int>(s);
}

double prumer(const int* pole, int pocet)
{
    return static_cast<double>(soucet(pole, pocet)) / pocet;
}

int soucin(const int* pole, int pocet)
{
    // Signs survive the unsigned product: -2 times 3 is 4294967290 modulo 2^32, which converts
    // back to -6.
    unsigned s = 1;
    for (int i = 0; i < pocet; i++) {
        s *= static_cast<unsigned>(pole[i]);
    }
    return static_cast<int>(s);
}

} // namespace plain
