// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A library of the parent's own that uses ours.
#include <statistiky.hpp>

int parentSum(const int* values, int count)
{
    return soucet(values, count);
}
