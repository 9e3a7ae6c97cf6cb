// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A conversion that waits for what last wrote its register, for the
// conversions check to refuse: into a register written but not zeroed
// just before, or, with STATISTIKA_MERGE_FROM_ANOTHER, one merging from
// another register. Only disassembled, never run.

double convertAfterAnotherWrite(int x)
{
    double r = 0.0;
#ifdef STATISTIKA_MERGE_FROM_ANOTHER
    asm("vxorps %0, %0, %0\n\tvcvtsi2sd %1, %%xmm7, %0" : "+x"(r) : "r"(x) : "xmm7");
#else
    asm("sqrtsd %0, %0\n\tcvtsi2sd %1, %0" : "+x"(r) : "r"(x));
#endif
    return r;
}
