// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A parent's shared library of its own that links ours: what it exports
// of ours must be the five functions at most. A Windows DLL that marks
// no export exports everything it holds, so this one marks its own.
#include "statistiky.hpp"

#ifdef _WIN32
__declspec(dllexport) int parentSum(const int* values, int count);
#endif

int parentSum(const int* values, int count)
{
    return soucet(values, count);
}
