// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The four operations behind the statistics, the vectors they run on and
// the width of the long loop, shared by the library's kernels and the
// benchmark's probe of the L1 limit, so that the probe measures the very
// operation each statistic performs.
//
// Read once per target through foreach_target.hpp: each target gets its
// own copy of every operation, in its own namespace and compiled for its
// own instructions, whether or not it is inlined.

#ifndef STATISTIKA_INLINE
#define STATISTIKA_INLINE inline __attribute__((always_inline))
#endif

// Once per target: the guard flips with the target's toggle.
#if defined(STATISTIKA_OPERATIONS_HPP) == defined(STATISTIKA_TARGET_TOGGLE)
#ifdef STATISTIKA_OPERATIONS_HPP
#undef STATISTIKA_OPERATIONS_HPP
#else
#define STATISTIKA_OPERATIONS_HPP
#endif

// NOLINTNEXTLINE(cert-dcl59-cpp): each file that reads it holds a copy of its own
namespace {
namespace STATISTIKA_NAMESPACE {

enum class Op { smaller, larger, add, multiply };

// a = a op b, for single values and for vectors of them alike. Taken by
// reference: a wide vector passed by value would be passed differently by
// each target.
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

// The target's 32-bit lanes to a vector: one register where it has
// registers that wide, else two (SSE, NEON) or general registers.
constexpr int lanes = STATISTIKA_LANES;

// A vector of L lanes, the target's own unless asked for fewer.
template <typename T, int L = lanes> struct VectorOf {
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attribute from an alias
    typedef T type __attribute__((vector_size(L * sizeof(T))));
};
template <typename T, int L = lanes> using Vector = typename VectorOf<T, L>::type;

// Eight vectors in flight in the long loop: enough independent work for
// two loads and two operations to start every cycle while earlier ones
// finish.
constexpr int vectors = 8;
constexpr int block = lanes * vectors;

} // namespace STATISTIKA_NAMESPACE
} // namespace

#endif
