// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// The five statistics called by their names, and what each should give,
// reckoned element by element, for the programs that make a process's
// first calls.

#include "statistiky.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace byName {

inline bool isStatistic(const std::string& function)
{
    return function == "minimum" || function == "maximum" || function == "soucet" ||
           function == "prumer" || function == "soucin";
}

// The statistic named of the first n elements, as a double.
inline double call(const std::string& function, const int* pole, int pocet)
{
    if (function == "minimum") {
        return minimum(pole, pocet);
    }
    if (function == "maximum") {
        return maximum(pole, pocet);
    }
    if (function == "soucet") {
        return soucet(pole, pocet);
    }
    if (function == "prumer") {
        return prumer(pole, pocet);
    }
    return soucin(pole, pocet);
}

// What it should be: sums and products wrap in 32 bits, and the mean is
// the wrapped sum divided by the count.
inline double expected(const std::string& function, const std::vector<int>& v, int n)
{
    const auto end = v.begin() + n;
    if (function == "minimum") {
        return *std::min_element(v.begin(), end);
    }
    if (function == "maximum") {
        return *std::max_element(v.begin(), end);
    }
    std::uint32_t sum = 0;
    std::uint32_t product = 1;
    for (auto e = v.begin(); e != end; ++e) {
        sum += static_cast<std::uint32_t>(*e);
        product *= static_cast<std::uint32_t>(*e);
    }
    if (function == "soucet") {
        return static_cast<int>(sum);
    }
    if (function == "prumer") {
        return static_cast<int>(sum) / static_cast<double>(n);
    }
    return static_cast<int>(product);
}

} // namespace byName
