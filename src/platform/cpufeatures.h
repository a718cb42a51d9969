#pragma once

// What the processor offers, asked once each. Vector paths are chosen at run
// time (target attributes, no compile flags), so the program runs on any
// x86-64; each set below names everything the paths that ask for it use.

namespace qv::cpu
{

#if defined(__x86_64__) || defined(__i386__)

inline bool ssse3()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

inline bool avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

inline bool avx512f()
{
    static const bool yes = __builtin_cpu_supports("avx512f");
    return yes;
}

inline bool avx512bw()
{
    static const bool yes = avx512f() && __builtin_cpu_supports("avx512bw");
    return yes;
}

// Byte permutes, with the bit scans and counts that go with them.
inline bool avx512vbmi()
{
    static const bool yes = avx512bw() && __builtin_cpu_supports("avx512vbmi") &&
                            __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("bmi2");
    return yes;
}

// Byte compress and expand (every processor with VBMI but Cannon Lake).
inline bool avx512vbmi2()
{
    static const bool yes = avx512vbmi() && __builtin_cpu_supports("avx512vbmi2");
    return yes;
}

// The same with 256-bit forms as well.
inline bool avx512vbmi2vl()
{
    static const bool yes = avx512vbmi2() && avx2() && __builtin_cpu_supports("avx512vl");
    return yes;
}

#endif

} // namespace qv::cpu
