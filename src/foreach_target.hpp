// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Includes the file named by STATISTIKA_PER_TARGET once for each target
// this build holds, each time in the target's own namespace with
// STATISTIKA_TARGET set to its function attributes (and
// STATISTIKA_TARGET_VEX to 1 where its vector instructions are
// VEX-encoded), so that no two targets share an instantiation. Include it
// inside an anonymous namespace, once per file: no copy is seen outside it.

namespace portable {
#define STATISTIKA_TARGET
// NOLINTBEGIN(cppcoreguidelines-macro-usage): the kernels choose their asm by it
#ifdef __AVX__
#define STATISTIKA_TARGET_VEX 1
#else
#define STATISTIKA_TARGET_VEX 0
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)
#include STATISTIKA_PER_TARGET
#undef STATISTIKA_TARGET_VEX
#undef STATISTIKA_TARGET
} // namespace portable

#ifdef STATISTIKA_HAVE_AVX2
namespace avx2 {
#define STATISTIKA_TARGET __attribute__((target("avx2")))
#define STATISTIKA_TARGET_VEX 1 // NOLINT(cppcoreguidelines-macro-usage): as above
#include STATISTIKA_PER_TARGET
#undef STATISTIKA_TARGET_VEX
#undef STATISTIKA_TARGET
} // namespace avx2
#endif
