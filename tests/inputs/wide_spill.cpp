// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// A 256-bit register stored on the stack, for the wide-spills check to
// refuse. Only disassembled, never run.

void spillWideRegister()
{
    asm volatile("vmovdqu %%ymm0, -64(%%rsp)" ::: "memory");
}
