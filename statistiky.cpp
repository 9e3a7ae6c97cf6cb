#include "statistiky.hpp"

// Where the CPU has wider vector units the loops use them, chosen once
// when the program is loaded. Every version runs the same loops, so the
// results are the same bits on every path. GCC only: clang (14) exports
// such a function under another name, which other files cannot call.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) &&                             \
    !defined(STATISTIKA_PORTABLE_ONLY)
#define STATISTIKA_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define STATISTIKA_CLONES
#endif

// The loops keep this many partial results, one per lane, so that several
// vector registers work at once instead of waiting on one another. Lanes
// are combined at the end; min, max, and wrapping sum and product do not
// depend on the order, so the result is that of a single running value.
constexpr int lanes = 32;

STATISTIKA_CLONES int minimum(const int* pole, int pocet)
{
    int m[lanes];
    for (int& e : m) {
        e = pole[0];
    }
    int i = 1;
    for (; i < pocet && pocet - i >= lanes; i += lanes) {
        for (int j = 0; j < lanes; j++) {
            m[j] = pole[i + j] < m[j] ? pole[i + j] : m[j];
        }
    }
    for (; i < pocet; i++) {
        m[0] = pole[i] < m[0] ? pole[i] : m[0];
    }
    for (int j = 1; j < lanes; j++) {
        m[0] = m[j] < m[0] ? m[j] : m[0];
    }
    return m[0];
}

STATISTIKA_CLONES int maximum(const int* pole, int pocet)
{
    int m[lanes];
    for (int& e : m) {
        e = pole[0];
    }
    int i = 1;
    for (; i < pocet && pocet - i >= lanes; i += lanes) {
        for (int j = 0; j < lanes; j++) {
            m[j] = pole[i + j] > m[j] ? pole[i + j] : m[j];
        }
    }
    for (; i < pocet; i++) {
        m[0] = pole[i] > m[0] ? pole[i] : m[0];
    }
    for (int j = 1; j < lanes; j++) {
        m[0] = m[j] > m[0] ? m[j] : m[0];
    }
    return m[0];
}

// Sum and product run on unsigned, whose arithmetic wraps in 32 bits by
// definition; the one conversion back to int reads those bits as two's
// complement. Signed overflow would be undefined.

STATISTIKA_CLONES int soucet(const int* pole, int pocet)
{
    unsigned s[lanes] = {};
    int i = 0;
    for (; i < pocet && pocet - i >= lanes; i += lanes) {
        for (int j = 0; j < lanes; j++) {
            s[j] += static_cast<unsigned>(pole[i + j]);
        }
    }
    for (; i < pocet; i++) {
        s[0] += static_cast<unsigned>(pole[i]);
    }
    for (int j = 1; j < lanes; j++) {
        s[0] += s[j];
    }
    return static_cast<int>(s[0]);
}

double prumer(const int* pole, int pocet)
{
    return static_cast<double>(soucet(pole, pocet)) / static_cast<double>(pocet);
}

STATISTIKA_CLONES int soucin(const int* pole, int pocet)
{
    unsigned s[lanes];
    for (unsigned& e : s) {
        e = 1;
    }
    int i = 0;
    for (; i < pocet && pocet - i >= lanes; i += lanes) {
        for (int j = 0; j < lanes; j++) {
            s[j] *= static_cast<unsigned>(pole[i + j]);
        }
    }
    for (; i < pocet; i++) {
        s[0] *= static_cast<unsigned>(pole[i]);
    }
    for (int j = 1; j < lanes; j++) {
        s[0] *= s[j];
    }
    return static_cast<int>(s[0]);
}
