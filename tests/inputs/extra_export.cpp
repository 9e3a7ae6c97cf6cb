// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A shared library that marks nothing, so that it exports all it holds:
// one function more than its check is told of, which it must refuse.

int expectedExport(int x)
{
    return x + 1;
}

int extraExport(int x)
{
    return x * 2;
}
