// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The L1 limit: a statistic's operation alone, over aligned loads into
// eight independent vectors of the target's width, with nothing before or
// after the loop; for a product, the multiplier's limit where that is
// lower. Like the library's kernels, read once per target through
// foreach_target.hpp.

#include <cstddef>
#include <cstring>

#include "operations.hpp"

// Once per target: the guard flips with the target's toggle.
#if defined(STATISTIKA_PROBE_HPP) == defined(STATISTIKA_TARGET_TOGGLE)
#ifdef STATISTIKA_PROBE_HPP
#undef STATISTIKA_PROBE_HPP
#else
#define STATISTIKA_PROBE_HPP
#endif

// NOLINTNEXTLINE(cert-dcl59-cpp): each file that reads it holds a copy of its own
namespace {
namespace STATISTIKA_NAMESPACE {

template <Op op, typename T> STATISTIKA_TARGET STATISTIKA_INLINE T probe(const int* p, int n)
{
    const auto* aligned = static_cast<const int*>(__builtin_assume_aligned(p, 64));
    Vector<T> v[vectors];
    for (Vector<T>& e : v) {
        e = Vector<T>{} + 1;
    }
    for (int i = 0; i + block <= n; i += block) {
        for (int k = 0; k < vectors; k++) {
            Vector<T> x;
            std::memcpy(&x, aligned + i + static_cast<std::ptrdiff_t>(lanes) * k, sizeof x);
            fold<op>(v[k], x);
        }
    }
    // Whatever the operation, every vector must count.
    for (int k = 1; k < vectors; k++) {
        v[0] ^= v[k];
    }
    T r = 0;
    for (int j = 0; j < lanes; j++) {
        r ^= v[0][j];
    }
    return r;
}

STATISTIKA_TARGET int smaller(const int* p, int n)
{
    return probe<Op::smaller, int>(p, n);
}

STATISTIKA_TARGET int larger(const int* p, int n)
{
    return probe<Op::larger, int>(p, n);
}

STATISTIKA_TARGET int add(const int* p, int n)
{
    return static_cast<int>(probe<Op::add, unsigned>(p, n));
}

STATISTIKA_TARGET int multiply(const int* p, int n)
{
    return static_cast<int>(probe<Op::multiply, unsigned>(p, n));
}

} // namespace STATISTIKA_NAMESPACE
} // namespace

#endif
