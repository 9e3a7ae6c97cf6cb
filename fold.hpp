// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The operations behind the statistics and the width of their loops,
// shared by the library and the benchmark's probe of the L1 limit, so that
// the probe measures the very operation each statistic performs.
//
// Included once per version, inside that version's own namespace within an
// anonymous one, with STATISTIKA_TARGET set to the version's function
// attributes. Each version thus gets its own copy of every operation,
// compiled for its own instructions whether or not it is inlined, and no
// copy is seen outside its file: hence no include guard.

#ifndef STATISTIKA_INLINE
#define STATISTIKA_INLINE inline __attribute__((always_inline))
#endif

enum class Op { smaller, larger, add, multiply };

// a = a op b, for single values and for vectors of them alike. Taken by
// reference: a wide vector passed by value would be passed differently by
// each version.
template <Op op, typename T> STATISTIKA_TARGET STATISTIKA_INLINE void fold(T& a, const T& b)
{
    if constexpr (op == Op::smaller) {
        a = b < a ? b : a;
    } else if constexpr (op == Op::larger) {
        a = b > a ? b : a;
    } else if constexpr (op == Op::add) {
        a = a + b;
    } else {
        a = a * b;
    }
}

// Eight vectors in flight: enough independent work for two loads and two
// operations to start every cycle while earlier ones finish.
constexpr int lanes = 8;
constexpr int vectors = 8;
constexpr int block = lanes * vectors;
