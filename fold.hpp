// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// The operations behind the statistics and the width of their loops,
// shared by the library and the benchmark's probe of the L1 limit, so that
// the probe measures the very operation each statistic performs.

namespace statistika {

enum class Op { smaller, larger, add, multiply };

#define STATISTIKA_INLINE inline __attribute__((always_inline))

// a = a op b, for single values and for vectors of them alike. Taken by
// reference: a wide vector passed by value would be passed differently by
// each version.
template <Op op, typename T> STATISTIKA_INLINE void fold(T& a, const T& b)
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

} // namespace statistika
