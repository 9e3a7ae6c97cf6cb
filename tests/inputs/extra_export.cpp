// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A shared library built with default visibility, which exports one
// function more than its check is told of: the check must refuse it.

int expectedExport(int x)
{
    return x + 1;
}

int extraExport(int x)
{
    return x * 2;
}
