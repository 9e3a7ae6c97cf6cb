// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// What a user would write instead of calling ours, each compiled as a
// user's code would be.

// Each statistic as a plain loop over the elements, the way a user writes
// it by hand.
namespace plain {

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);

} // namespace plain

// The standard library's way to each statistic.
namespace standard {

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);

} // namespace standard

// The same with std::execution::unseq, which lets them vectorize.
namespace unseq {

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);

} // namespace unseq

#ifdef STATISTIKA_HAVE_AVX2
// Four AVX2 accumulators over unaligned loads, the rest one at a time: a
// hand-written loop, for CPUs with AVX2 only.
namespace wide {

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);

} // namespace wide
#endif

#ifdef STATISTIKA_HAVE_EIGEN
// Eigen's minCoeff, maxCoeff, sum and prod over the array mapped in place,
// at the user's -O2 and at -O3 -march=native.
namespace eigen {

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);

} // namespace eigen

namespace eigenNative {

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);

} // namespace eigenNative
#endif

#ifdef STATISTIKA_HAVE_HIGHWAY
// Highway's portable vectors, four accumulators wide, with its own
// dynamic dispatch.
namespace highway {

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);

} // namespace highway
#endif
