// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Wide targets' sums and products in narrower registers than theirs, each
// in its target's namespace as the library's kernels are, for the vector
// widths check to refuse. Only disassembled, never run.

namespace {
namespace avx2 {
__attribute__((used)) void sumAndProduct()
{
    asm volatile("vpaddd %%xmm1, %%xmm0, %%xmm0\n\tvpmulld %%xmm1, %%xmm0, %%xmm0" ::: "xmm0");
}
} // namespace avx2
namespace avx512 {
__attribute__((used)) void sumAndProduct()
{
    asm volatile("vpaddd %%ymm1, %%ymm0, %%ymm0\n\tvpmulld %%ymm1, %%ymm0, %%ymm0" ::: "xmm0");
}
} // namespace avx512
} // namespace
