#pragma once

// What the stages of the data codec share: the UTF-8 reading state that both
// the check and the conversion use, and the vector steps one stage lends another.

#include "platform/cpufeatures.h"

#include <QtGlobal>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_X86 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::codec
{

#ifdef QV_X86

// Whether the whole text is valid UTF-8 (see isUtf8), 64 bytes at a time.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"))) bool
utf8ValidAvx512(const unsigned char *s, qsizetype n);
// The same, also writing the places of the line breaks (see LineBounds) in
// UTF-16 units to ends, count of them, each valid only when the text is. ends
// has room for n + 32.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"))) bool
utf8ValidAvx512(const unsigned char *s, qsizetype n, std::int32_t *ends, qsizetype &count);

#endif // QV_X86

struct Utf8State {
    const unsigned char *s;
    qsizetype n;
    char16_t *d;
    qsizetype i = 0;
    qsizetype o = 0;

    // A run of ASCII at i (s[i] < 0x80), up to 16 bytes at a time.
    __attribute__((always_inline)) void asciiRun()
    {
#ifdef __SSE2__
        if (i + 32 <= n) {
            // Widens all 32; only the bytes before the first high one count.
            // Taking up to 32 at once keeps the loop from branching on run lengths.
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 16));
            const auto high = unsigned(_mm_movemask_epi8(a)) | unsigned(_mm_movemask_epi8(b)) << 16;
            const int run = high == 0 ? 32 : __builtin_ctz(high);
            const __m128i zero = _mm_setzero_si128();
            auto *out = reinterpret_cast<__m128i *>(d + o);
            _mm_storeu_si128(out, _mm_unpacklo_epi8(a, zero));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(a, zero));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi8(b, zero));
            i += run;
            o += run;
            return;
        }
#endif
        d[o++] = char16_t(s[i++]);
    }

    // One character of two to four bytes at i; false when it is invalid.
    __attribute__((always_inline)) bool multiByte()
    {
        const unsigned c = s[i];
        if (c < 0xC2) {
            return false; // stray continuation byte or overlong two-byte form
        }
        if (c < 0xE0) {
            if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) {
                return false;
            }
            d[o++] = char16_t((c & 0x1F) << 6 | (s[i + 1] & 0x3F));
            i += 2;
            return true;
        }
        if (c < 0xF0) {
            if (i + 2 >= n) {
                return false;
            }
            const unsigned c1 = s[i + 1];
            const unsigned c2 = s[i + 2];
            if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || (c == 0xE0 && c1 < 0xA0) ||
                (c == 0xED && c1 >= 0xA0)) {
                return false; // overlong, or a surrogate
            }
            d[o++] = char16_t((c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F));
            i += 3;
            return true;
        }
        if (c < 0xF5) {
            if (i + 3 >= n) {
                return false;
            }
            const unsigned c1 = s[i + 1];
            const unsigned c2 = s[i + 2];
            const unsigned c3 = s[i + 3];
            if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || (c3 & 0xC0) != 0x80 ||
                (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) {
                return false; // overlong, or beyond U+10FFFF
            }
            const unsigned cp =
                (c & 0x07) << 18 | (c1 & 0x3F) << 12 | (c2 & 0x3F) << 6 | (c3 & 0x3F);
            d[o++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            d[o++] = char16_t(0xDC00 + (cp & 0x3FF));
            i += 4;
            return true;
        }
        return false;
    }
};

// The same one character at a time.
bool utf8ValidScalar(const unsigned char *s, qsizetype n);

} // namespace qv::codec
