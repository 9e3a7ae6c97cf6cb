// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The checks the image runs: the five functions through each target the
// library holds, against a plain reference, for every length up to
// longest at every offset from a 64-byte boundary, with several kinds of
// data; then arrays that end right before an unmapped page and that start
// right after one, where a read outside the array faults.

#include "runtime.hpp"
#include "statistiky.hpp"
#include "targets.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

using image::print;

// Long enough for the long loop, past 256 elements, to run its head,
// several blocks of eight 16-lane vectors, its two-vector steps and its
// tails.
constexpr int longest = 1100;
// Every element's position in a 64-byte line.
constexpr int offsets = 16;
constexpr int pageInts = 4096 / sizeof(int);

// splitmix64: the same data on every run.
struct Random {
    std::uint64_t state;

    unsigned next()
    {
        std::uint64_t z = state += 0x9E3779B97F4A7C15U;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9U;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBU;
        return static_cast<unsigned>((z ^ (z >> 31)) >> 32);
    }
};

struct Kind {
    const char* name;
    int (*draw)(Random& random);
};

// Odd numbers keep a product from becoming 0; where all have one sign, a
// lane wrongly filled with 0 becomes the minimum or the maximum.
constexpr Kind kinds[] = {
    {"any", [](Random& r) { return static_cast<int>(r.next()); }},
    {"odd", [](Random& r) { return static_cast<int>(r.next() | 1U); }},
    {"small", [](Random& r) { return static_cast<int>(r.next() % 7U) - 3; }},
    {"negative", [](Random& r) { return -1 - static_cast<int>(r.next() & 0x7FFF'FFFFU); }},
    {"positive", [](Random& r) { return 1 + static_cast<int>(r.next() % 0x7FFF'FFFFU); }},
};

// The statistics of the elements added so far, as plainly as they can be
// computed: the sum and the product in 64 bits, reduced to their low 32
// at the end.
struct Expected {
    int count = 0;
    int least = 0;
    int greatest = 0;
    std::uint64_t sum = 0;
    std::uint64_t product = 1;

    void add(int x)
    {
        least = count == 0 || x < least ? x : least;
        greatest = count == 0 || x > greatest ? x : greatest;
        sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
        product *= static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
        count++;
    }

    [[nodiscard]] int wrappedSum() const
    {
        return static_cast<int>(static_cast<std::uint32_t>(sum));
    }
    [[nodiscard]] int wrappedProduct() const
    {
        return static_cast<int>(static_cast<std::uint32_t>(product));
    }
    [[nodiscard]] double mean() const { return static_cast<double>(wrappedSum()) / count; }
};

// What is being checked, for a mismatch's report and an exception's.
struct Work {
    const char* target = "";
    const char* kind = "";
    const char* placement = "";
    const char* function = "";
    const int* pole = nullptr;
    int pocet = 0;
    int offset = 0;
    int position = -1; // of the one element that decides, where one does
} work;

void describe()
{
    print("  in ");
    print(work.function);
    print(" of ");
    print(static_cast<long long>(work.pocet));
    print(" ");
    print(work.kind);
    print(" ints at ");
    image::printHex(reinterpret_cast<std::uintptr_t>(work.pole));
    print(" (");
    print(work.placement);
    print(", offset ");
    print(static_cast<long long>(work.offset));
    if (work.position >= 0) {
        print(", the odd one at ");
        print(static_cast<long long>(work.position));
    }
    print(") on ");
    print(work.target);
    print("\n");
}

bool same(const char* function, int got, int expected)
{
    if (got == expected) {
        return true;
    }
    print("\nFAIL: ");
    print(static_cast<long long>(got));
    print(" where ");
    print(static_cast<long long>(expected));
    print(" was expected\n");
    work.function = function;
    describe();
    return false;
}

// A mean to the bit, as the library divides just as the reference does.
bool sameBits(const char* function, double got, double expected)
{
    const auto gotBits = std::bit_cast<std::uint64_t>(got);
    const auto expectedBits = std::bit_cast<std::uint64_t>(expected);
    if (gotBits == expectedBits) {
        return true;
    }
    print("\nFAIL: the bits ");
    image::printHex(gotBits);
    print(" where ");
    image::printHex(expectedBits);
    print(" were expected\n");
    work.function = function;
    describe();
    return false;
}

bool checkOne(const int* pole, int pocet, const Expected& e)
{
    work.pole = pole;
    work.pocet = pocet;
    work.function = "minimum";
    const int least = minimum(pole, pocet);
    work.function = "maximum";
    const int greatest = maximum(pole, pocet);
    work.function = "soucet";
    const int sum = soucet(pole, pocet);
    work.function = "prumer";
    const double mean = prumer(pole, pocet);
    work.function = "soucin";
    const int product = soucin(pole, pocet);
    return same("minimum", least, e.least) && same("maximum", greatest, e.greatest) &&
           same("soucet", sum, e.wrappedSum()) && same("soucin", product, e.wrappedProduct()) &&
           sameBits("prumer", mean, e.mean());
}

// Every length from 1 to longest of the elements from pole on.
bool fromTheFront(const int* pole)
{
    Expected e;
    for (int n = 1; n <= longest; n++) {
        e.add(pole[n - 1]);
        if (!checkOne(pole, n, e)) {
            return false;
        }
    }
    return true;
}

// Every length from 1 to longest of the elements that end at end.
bool toTheEnd(const int* end)
{
    Expected e;
    for (int n = 1; n <= longest; n++) {
        e.add(end[-n]);
        if (!checkOne(end - n, n, e)) {
            return false;
        }
    }
    return true;
}

alignas(64) int lines[longest + offsets];

// Two mapped pages on each side of an unmapped one, more than the longest
// array needs.
constexpr int guardPage = 2;
alignas(4096) int pages[5 * pageInts];
int* const guard = pages + static_cast<std::ptrdiff_t>(guardPage) * pageInts;
int* const afterGuard = guard + pageInts;

void fill(int* at, int count, const Kind& kind, Random& random)
{
    for (int i = 0; i < count; i++) {
        at[i] = kind.draw(random);
    }
}

// Whether minimum and maximum meet every element: in random data few
// decide them, so for every length, each element in turn is the one that
// does, among zeros: every one of the first and the last three vectors of
// 16 lanes, and every seventh between them, which meets every lane as the
// offset, one a length, moves.
constexpr int nearEnd = 3 * 16;
constexpr int step = 7;

int nextPosition(int k, int n)
{
    if (k < nearEnd || k >= n - nearEnd) {
        return k + 1;
    }
    return k + step < n - nearEnd ? k + step : n - nearEnd;
}

bool everyElementCounts()
{
    work.kind = "zero but one";
    work.placement = "in a 64-byte aligned buffer";
    for (int& x : lines) {
        x = 0;
    }
    for (int n = 1; n <= longest; n++) {
        work.offset = n % offsets;
        int* const pole = lines + work.offset;
        work.pole = pole;
        work.pocet = n;
        for (int k = 0; k < n; k = nextPosition(k, n)) {
            work.position = k;
            pole[k] = 1;
            work.function = "maximum";
            if (!same("maximum", maximum(pole, n), 1)) {
                return false;
            }
            pole[k] = -1;
            work.function = "minimum";
            if (!same("minimum", minimum(pole, n), -1)) {
                return false;
            }
            pole[k] = 0;
        }
    }
    work.position = -1;
    return true;
}

bool checkTarget(const char* name)
{
    work.target = name;
    Random random{0x5EED'0000U};
    for (const Kind& kind : kinds) {
        work.kind = kind.name;
        fill(lines, longest + offsets, kind, random);
        work.placement = "in a 64-byte aligned buffer";
        for (int offset = 0; offset < offsets; offset++) {
            work.offset = offset;
            if (!fromTheFront(lines + offset)) {
                return false;
            }
        }
        fill(guard - longest, longest, kind, random);
        work.placement = "ending before an unmapped page";
        work.offset = 0;
        if (!toTheEnd(guard)) {
            return false;
        }
        fill(afterGuard, longest + offsets, kind, random);
        work.placement = "starting after an unmapped page";
        for (int offset = 0; offset < offsets; offset++) {
            work.offset = offset;
            if (!fromTheFront(afterGuard + offset)) {
                return false;
            }
        }
    }
    return everyElementCounts();
}

} // namespace

bool runChecks()
{
    image::describeWork = describe;
    image::unmapPage(guard);

    // First as the library chooses for itself on this CPU, at its first
    // calls.
    work.target = "the target the library chose";
    work.kind = kinds[0].name;
    work.placement = "in a 64-byte aligned buffer";
    Random random{1};
    fill(lines, longest, kinds[0], random);
    bool passed = fromTheFront(lines);
    print(passed ? "first calls, as the library chose: ok\n" : "first calls: FAIL\n");

    const statistika::Target* const table = statistika::targets();
    for (int i = 0; i < statistika::targetCount(); i++) {
        statistika::useTarget(table[i]);
        const bool ok = checkTarget(table[i].name);
        print(table[i].name);
        if (ok) {
            print(": ok ");
            print(static_cast<long long>(longest));
            print(" lengths x ");
            print(static_cast<long long>(offsets));
            print(" offsets\n");
        } else {
            print(": FAIL\n");
        }
        passed = passed && ok;
    }
    return passed;
}
