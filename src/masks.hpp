// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The tables of masks that the kernels read rather than compute: the
// same bits for every target, so one copy of each for all of them, made
// for the widest target's lanes and read by the narrower ones in part.

#pragma once

namespace statistika::masks {

// The widest target's lanes to a vector, which the tables are made for.
constexpr int lanes = 16;

// The masks of the lanes already counted: 4 * lanes words of all ones,
// then as many of none. The vector from element `start` on, when those
// before `counted` were counted already, takes its mask from word
// 4 * lanes + start - counted on (countedAt), which stays inside the
// table for any vector at most four of the widest before `counted`.
constexpr auto countedMasks = [] {
    struct {
        unsigned at[8 * lanes];
    } m{};
    for (int i = 0; i < 4 * lanes; i++) {
        m.at[i] = ~0U;
    }
    return m;
}();

constexpr int countedAt(int start, int counted)
{
    return 4 * lanes + start - counted;
}

// Under a vector the kernels address every element a constant away from
// pole or from its end: called out of line, such short runs cost about as
// many cycles as their branches. For them, shortMasks.reached[lanes + n -
// k] is all ones if a run of n elements has k or more, else none: a load
// that the operation takes as its operand, where a comparison would cost
// three instructions, or GCC a branch. It also masks the lanes from `head`
// on of a vector, from word lanes - head. counts[n] is n, for a mean of up
// to three elements to divide by without converting it.
constexpr auto shortMasks = [] {
    struct {
        unsigned reached[2 * lanes];
        double counts[4];
    } m{};
    for (int i = lanes; i < 2 * lanes; i++) {
        m.reached[i] = ~0U;
    }
    for (int n = 0; n < 4; n++) {
        m.counts[n] = n;
    }
    return m;
}();

} // namespace statistika::masks
