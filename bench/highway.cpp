// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Highway's portable vectors with its dynamic dispatch, as a user of
// Highway writes the five: four accumulators of the widest vectors the CPU
// has, over unaligned loads, the rest one at a time. Sums and products on
// unsigned lanes, which wrap as ours do.

// NOLINTBEGIN: Highway's own idiom, macros and all
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the named file again for each further target, so the code between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE is compiled once per instruction set. It must be
// set before that include.
#define HWY_TARGET_INCLUDE "highway.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "contenders.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>

HWY_BEFORE_NAMESPACE();
namespace highway {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

enum class Op { smaller, larger, add, multiply };

template <Op op, class V> HWY_INLINE V step(V a, V b)
{
    if constexpr (op == Op::smaller) {
        return hn::Min(a, b);
    } else if constexpr (op == Op::larger) {
        return hn::Max(a, b);
    } else if constexpr (op == Op::add) {
        return hn::Add(a, b);
    } else {
        return hn::Mul(a, b);
    }
}

// The scalar twin of step, for the tail and the product's lanes; the two must agree for each Op. T
// is unsigned for add and multiply, since signed overflow would be undefined.
template <Op op, class T> HWY_INLINE T fold(T a, T b)
{
    if constexpr (op == Op::smaller) {
        return b < a ? b : a;
    } else if constexpr (op == Op::larger) {
        return b > a ? b : a;
    } else if constexpr (op == Op::add) {
        return static_cast<T>(a + b);
    } else {
        return static_cast<T>(a * b);
    }
}

// start seeds every lane of all four accumulators, so it must leave the operation unchanged: a sum
// started at 5 would count that 5 once per lane. With n of zero, start comes back.
template <Op op, class T> HWY_INLINE T run(const T* p, std::size_t n, T start)
{
    const hn::ScalableTag<T> d;
    const std::size_t lanes = hn::Lanes(d);
    auto a0 = hn::Set(d, start);
    auto a1 = a0;
    auto a2 = a0;
    auto a3 = a0;
    std::size_t i = 0;
    // With 8 lanes and n = 77, this loop takes 64 elements, the next takes 8 and the scalar tail
    // 5. The four accumulators don't depend on each other, so their operations can overlap.
    for (; i + 4 * lanes <= n; i += 4 * lanes) {
        a0 = step<op>(a0, hn::LoadU(d, p + i));
        a1 = step<op>(a1, hn::LoadU(d, p + i + lanes));
        a2 = step<op>(a2, hn::LoadU(d, p + i + 2 * lanes));
        a3 = step<op>(a3, hn::LoadU(d, p + i + 3 * lanes));
    }
    for (; i + lanes <= n; i += lanes) {
        a0 = step<op>(a0, hn::LoadU(d, p + i));
    }
    const auto all = step<op>(step<op>(a0, a1), step<op>(a2, a3));
    T r;
    if constexpr (op == Op::smaller) {
        r = hn::GetLane(hn::MinOfLanes(d, all));
    } else if constexpr (op == Op::larger) {
        r = hn::GetLane(hn::MaxOfLanes(d, all));
    } else if constexpr (op == Op::add) {
        r = hn::GetLane(hn::SumOfLanes(d, all));
    } else {
        // The product is folded lane by lane from memory. Store needs the alignment HWY_ALIGN
        // gives; the array has room for MaxLanes, but only the first lanes entries are written and
        // read.
        HWY_ALIGN T each[hn::MaxLanes(d)];
        hn::Store(all, d, each);
        r = each[0];
        for (std::size_t k = 1; k < lanes; k++) {
            r = fold<op>(r, each[k]);
        }
    }
    for (; i < n; i++) {
        r = fold<op>(r, p[i]);
    }
    return r;
}

int Minimum(const int* pole, int pocet)
{
    // No int is above max(), so it never hides an element. A negative pocet would turn into a huge
    // size_t here, so callers must pass zero or more.
    return run<Op::smaller>(pole, static_cast<std::size_t>(pocet), std::numeric_limits<int>::max());
}

int Maximum(const int* pole, int pocet)
{
    return run<Op::larger>(pole, static_cast<std::size_t>(pocet), std::numeric_limits<int>::min());
}

int Soucet(const int* pole, int pocet)
{
    const auto* p = reinterpret_cast<const std::uint32_t*>(pole);
    return static_cast<int>(run<Op::add>(p, static_cast<std::size_t>(pocet), std::uint32_t{0}));
}

int Soucin(const int* pole, int pocet)
{
    const auto* p = reinterpret_cast<const std::uint32_t*>(pole);
    return static_cast<int>(
        run<Op::multiply>(p, static_cast<std::size_t>(pocet), std::uint32_t{1}));
}

} // namespace HWY_NAMESPACE
} // namespace highway
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace highway {

// Builds the table of this function's per-target versions, from which HWY_DYNAMIC_DISPATCH picks
// one for the running CPU. HWY_ONCE keeps the tables and wrappers to a single definition.
HWY_EXPORT(Minimum);
HWY_EXPORT(Maximum);
HWY_EXPORT(Soucet);
HWY_EXPORT(Soucin);

int minimum(const int* pole, int pocet)
{
    return HWY_DYNAMIC_DISPATCH(Minimum)(pole, pocet);
}

int maximum(const int* pole, int pocet)
{
    return HWY_DYNAMIC_DISPATCH(Maximum)(pole, pocet);
}

int soucet(const int* pole, int pocet)
{
    return HWY_DYNAMIC_DISPATCH(Soucet)(pole, pocet);
}

double prumer(const int* pole, int pocet)
{
    // The sum has already wrapped to 32 bits before it is divided.
    return static_cast<double>(soucet(pole, pocet)) / pocet;
}

int soucin(const int* pole, int pocet)
{
    return HWY_DYNAMIC_DISPATCH(Soucin)(pole, pocet);
}

} // namespace highway
#endif
// NOLINTEND
