// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The tables of masks that the kernels read rather than compute: the
// same bits for every target, so one copy of each for all of them.

#pragma once

namespace statistika::masks {

// The kernels' lanes to a vector, which the tables are made for.
constexpr int lanes = 8;

// The masks of the lanes already counted: 4 * lanes words of all ones,
// then as many of none. The vector from element `start` on, when those
// before `counted` were counted already, takes its mask from
// countedMasks.at + 4 * lanes + start - counted on. Each use spells that
// with the constant part first, so that it goes into the address.
constexpr auto countedMasks = [] {
    struct {
        unsigned at[8 * lanes];
    } m{};
    for (int i = 0; i < 4 * lanes; i++) {
        m.at[i] = ~0U;
    }
    return m;
}();

// Under a vector the kernels address every element a constant away from
// pole or from its end: called out of line, such short runs cost about as
// many cycles as their branches. For them,
// shortMasks.reached[lanes + n - k] is all ones if a run of n elements
// has k or more, else none: a load that the operation takes as its
// operand, where a comparison would cost three instructions, or GCC a
// branch. reached mirrors countedMasks, which would cost a negation more.
// shortMasks.counts[n] is n, for a mean of up to three elements to
// divide by without converting it.
constexpr struct {
    unsigned reached[2 * lanes];
    double counts[4];
} shortMasks = {
    {0, 0, 0, 0, 0, 0, 0, 0, ~0U, ~0U, ~0U, ~0U, ~0U, ~0U, ~0U, ~0U},
    {0, 1, 2, 3},
};

} // namespace statistika::masks
