// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A parent's shared library of its own that links ours: what it exports
// of ours must be the five functions at most.
#include "statistiky.hpp"

int parentSum(const int* values, int count)
{
    return soucet(values, count);
}
