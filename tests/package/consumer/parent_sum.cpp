// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Calls the parent's library, which calls ours.
#include <cstdio>

int parentSum(const int* values, int count);

int main()
{
    const int values[] = {3, 9, 0, 9};
    const int sum = parentSum(values, 4);
    std::printf("%d\n", sum);
    return sum == 21 ? 0 : 1;
}
