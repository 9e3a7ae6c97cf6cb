// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A program that does nothing, linked in the ways the hardening checks
// must refuse, and as a reference of what this toolchain's programs carry.

int main()
{
    return 0;
}
