// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// Statistics of the first pocet elements of pole, which the caller keeps
// readable. pole points to an int array, aligned as an int is: a
// misaligned pointer is undefined behaviour, as for any int pointer.
// minimum and maximum read the first element whatever pocet is, so there
// must be one even for a pocet of 0 or below.
//
//   minimum  the least element; for pocet 0 and below, the first element
//   maximum  the greatest element; for pocet 0 and below, the first element
//   soucet   the sum, wrapping around in 32 bits (two's complement); for
//            pocet 0 and below, 0
//   prumer   that wrapped sum divided by pocet, as a double, so that
//            prumer({INT_MAX, 1}, 2) is -1073741824.0; for pocet 0, NaN;
//            below 0, -0.0
//   soucin   the product, wrapping around in 32 bits; for pocet 0 and
//            below, 1

// What the shared library exports, and all it exports; a caller needs no
// setting of its own, with the static library or the shared one.
#if defined(_WIN32) || defined(__CYGWIN__)
#ifdef STATISTIKA_BUILDING_DLL
#define STATISTIKA_API __declspec(dllexport)
#else
#define STATISTIKA_API
#endif
#elif defined(__GNUC__)
#define STATISTIKA_API __attribute__((visibility("default")))
#else
#define STATISTIKA_API
#endif

STATISTIKA_API int minimum(const int* pole, int pocet);
STATISTIKA_API int maximum(const int* pole, int pocet);
STATISTIKA_API int soucet(const int* pole, int pocet);
STATISTIKA_API double prumer(const int* pole, int pocet);
STATISTIKA_API int soucin(const int* pole, int pocet);
