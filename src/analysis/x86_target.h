// The x86-64 instruction sets the batch kernels are built for, and the
// pragmas that build the functions between QUENLARK_TARGET_BEGIN(set) and
// QUENLARK_TARGET_END for one of them alone, so that the rest of the program
// runs on any x86-64. Each kernel file and each vector test wraps its
// kernel's headers in them, with GCC's target options or clang's attribute.
#pragma once

#define QUENLARK_AVX512_TARGET "avx512f,avx512bw,popcnt"
#define QUENLARK_AVX2_TARGET "avx2,popcnt"
#define QUENLARK_SSSE3_TARGET "ssse3,popcnt"

#define QUENLARK_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define QUENLARK_TARGET_BEGIN(set) \
  QUENLARK_PRAGMA(clang attribute push(__attribute__((target(set))), apply_to = function))
#define QUENLARK_TARGET_END QUENLARK_PRAGMA(clang attribute pop)
#else
#define QUENLARK_TARGET_BEGIN(set) \
  QUENLARK_PRAGMA(GCC push_options) QUENLARK_PRAGMA(GCC target(set))
#define QUENLARK_TARGET_END QUENLARK_PRAGMA(GCC pop_options)
#endif
