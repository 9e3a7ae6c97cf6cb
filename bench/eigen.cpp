// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Eigen's reductions over the array mapped in place, as a user of Eigen
// writes them; compiled once at the user's -O2 (namespace eigen) and once
// at -O3 -march=native (namespace eigenNative), the namespace given by
// STATISTIKA_EIGEN_NAMESPACE. Sums and products run on unsigned, which
// wrap as ours do.

#include "contenders.hpp"

#include <Eigen/Core>

namespace STATISTIKA_EIGEN_NAMESPACE {

namespace {

using Ints = Eigen::Map<const Eigen::Array<int, Eigen::Dynamic, 1>>;
using Unsigneds = Eigen::Map<const Eigen::Array<unsigned, Eigen::Dynamic, 1>>;

Unsigneds asUnsigned(const int* pole, int pocet)
{
    // NOLINTNEXTLINE(*-reinterpret-cast): the same bits, read as unsigned
    return {reinterpret_cast<const unsigned*>(pole), pocet};
}

} // namespace

int minimum(const int* pole, int pocet)
{
    return Ints(pole, pocet).minCoeff();
}

int maximum(const int* pole, int pocet)
{
    return Ints(pole, pocet).maxCoeff();
}

int soucet(const int* pole, int pocet)
{
    return static_cast<int>(asUnsigned(pole, pocet).sum());
}

double prumer(const int* pole, int pocet)
{
    return static_cast<double>(soucet(pole, pocet)) / pocet;
}

int soucin(const int* pole, int pocet)
{
    return static_cast<int>(asUnsigned(pole, pocet).prod());
}

} // namespace STATISTIKA_EIGEN_NAMESPACE
