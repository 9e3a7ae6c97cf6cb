// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include "contenders.hpp"

#include <algorithm>
#include <functional>
#include <numeric>

namespace standard {

int minimum(const int* pole, int pocet)
{
    return *std::min_element(pole, pole + pocet);
}

int maximum(const int* pole, int pocet)
{
    return *std::max_element(pole, pole + pocet);
}

int soucet(const int* pole, int pocet)
{
    // NOLINTNEXTLINE(bugprone-fold-init-type): the sum wraps in 32 bits, as ours does
    return static_cast<int>(std::reduce(pole, pole + pocet, 0U));
}

double prumer(const int* pole, int pocet)
{
    return static_cast<double>(soucet(pole, pocet)) / pocet;
}

int soucin(const int* pole, int pocet)
{
    return static_cast<int>(std::accumulate(pole, pole + pocet, 1U, std::multiplies<>()));
}

} // namespace standard
