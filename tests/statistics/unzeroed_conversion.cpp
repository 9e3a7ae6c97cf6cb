// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A conversion that waits for the register the caller left, for the
// conversions check to refuse: into a register it did not zero, or, with
// STATISTIKA_MERGE_FROM_ANOTHER, one merging from another register.

double convertAfterTheCaller(double caller, int x)
{
#ifdef STATISTIKA_MERGE_FROM_ANOTHER
    double r = 0.0;
    asm("vxorps %0, %0, %0\n\tvcvtsi2sd %2, %1, %0" : "=&x"(r) : "x"(caller), "r"(x));
    return r;
#else
    asm("addsd %0, %0\n\tcvtsi2sd %1, %0" : "+x"(caller) : "r"(x));
    return caller;
#endif
}
