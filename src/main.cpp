// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "statistiky.hpp"

int main()
{
    int x[20];

    std::puts("Generovane prvky pole");
    // The seed is the low 32 bits of the seconds.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int i = 0; i < 20; i++) {
        x[i] = std::rand() % 15;
        std::printf("x[%2d]=%3d\n", i + 1, x[i]);
    }

    std::printf("Minimum z prvku pole je %d\n", minimum(x, 20));
    std::printf("Maximum z prvku pole je %d\n", maximum(x, 20));
    std::printf("Soucet prvku pole je %d\n", soucet(x, 20));
    std::printf("Prumer z prvku pole je %f\n", prumer(x, 20));
    std::printf("Soucin prvku pole je %d\n", soucin(x, 20));

    // A report that did not reach its reader is not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::perror("statistika: chyba zapisu");
        return 1;
    }
    return 0;
}
