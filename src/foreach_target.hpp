// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Includes the file named by STATISTIKA_PER_TARGET once for each target
// this build holds, with
//   STATISTIKA_NAMESPACE   the target's namespace, inside an anonymous one,
//                          so that no two targets share an instantiation
//                          and no copy is seen outside the file;
//   STATISTIKA_TARGET      its function attributes;
//   STATISTIKA_LANES       its 32-bit lanes to a vector;
//   STATISTIKA_TARGET_VEX  1 where its vector instructions are VEX- or
//                          EVEX-encoded;
//   STATISTIKA_TARGET_TOGGLE  defined for every other target, so that a
//                          per-target file's guard lets it in once a target.
// Include it at namespace scope, after targets.hpp, once per file.

// NOLINTBEGIN(cppcoreguidelines-macro-usage): the per-target files are read by them
#define STATISTIKA_NAMESPACE portable
#define STATISTIKA_TARGET
#define STATISTIKA_LANES 8
#ifdef __AVX__
#define STATISTIKA_TARGET_VEX 1
#else
#define STATISTIKA_TARGET_VEX 0
#endif
#include STATISTIKA_PER_TARGET
#undef STATISTIKA_TARGET_VEX
#undef STATISTIKA_LANES
#undef STATISTIKA_TARGET
#undef STATISTIKA_NAMESPACE

#if STATISTIKA_BUILDS_AVX2
#define STATISTIKA_TARGET_TOGGLE
#define STATISTIKA_NAMESPACE avx2
#define STATISTIKA_TARGET __attribute__((target("avx2")))
#define STATISTIKA_LANES 8
#define STATISTIKA_TARGET_VEX 1
#include STATISTIKA_PER_TARGET
#undef STATISTIKA_TARGET_VEX
#undef STATISTIKA_LANES
#undef STATISTIKA_TARGET
#undef STATISTIKA_NAMESPACE
#endif

#if STATISTIKA_BUILDS_AVX512
#ifdef STATISTIKA_TARGET_TOGGLE
#undef STATISTIKA_TARGET_TOGGLE
#else
#define STATISTIKA_TARGET_TOGGLE
#endif
#define STATISTIKA_NAMESPACE avx512
#define STATISTIKA_TARGET STATISTIKA_AVX512_ATTRIBUTES
#define STATISTIKA_LANES 16
#define STATISTIKA_TARGET_VEX 1
#include STATISTIKA_PER_TARGET
#undef STATISTIKA_TARGET_VEX
#undef STATISTIKA_LANES
#undef STATISTIKA_TARGET
#undef STATISTIKA_NAMESPACE
#endif

#undef STATISTIKA_TARGET_TOGGLE
// NOLINTEND(cppcoreguidelines-macro-usage)
