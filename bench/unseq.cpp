// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The standard library's algorithms with the unsequenced policy, which
// lets them vectorize; sums and products on unsigned, which wrap as ours
// do.

#include "contenders.hpp"

#include <algorithm>
#include <execution>
#include <functional>
#include <numeric>

namespace unseq {

namespace {

const unsigned* asUnsigned(const int* pole)
{
    // NOLINTNEXTLINE(*-reinterpret-cast): the same bits, read as unsigned
    return reinterpret_cast<const unsigned*>(pole);
}

} // namespace

int minimum(const int* pole, int pocet)
{
    return *std::min_element(std::execution::unseq, pole, pole + pocet);
}

int maximum(const int* pole, int pocet)
{
    return *std::max_element(std::execution::unseq, pole, pole + pocet);
}

int soucet(const int* pole, int pocet)
{
    const unsigned* p = asUnsigned(pole);
    return static_cast<int>(std::reduce(std::execution::unseq, p, p + pocet, 0U));
}

double prumer(const int* pole, int pocet)
{
    return static_cast<double>(soucet(pole, pocet)) / pocet;
}

int soucin(const int* pole, int pocet)
{
    const unsigned* p = asUnsigned(pole);
    return static_cast<int>(
        std::reduce(std::execution::unseq, p, p + pocet, 1U, std::multiplies<>()));
}

} // namespace unseq
