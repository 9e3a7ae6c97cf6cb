#include "statistiky.hpp"

int minimum(const int* pole, int pocet)
{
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

// Sum and product run on unsigned, whose arithmetic wraps in 32 bits by
// definition; the one conversion back to int reads those bits as two's
// complement. Signed overflow would be undefined.

int soucet(const int* pole, int pocet)
{
    unsigned s = 0;
    for (int i = 0; i < pocet; i++) {
        s += static_cast<unsigned>(pole[i]);
    }
    return static_cast<int>(s);
}

double prumer(const int* pole, int pocet)
{
    return static_cast<double>(soucet(pole, pocet)) / static_cast<double>(pocet);
}

int soucin(const int* pole, int pocet)
{
    unsigned s = 1;
    for (int i = 0; i < pocet; i++) {
        s *= static_cast<unsigned>(pole[i]);
    }
    return static_cast<int>(s);
}
