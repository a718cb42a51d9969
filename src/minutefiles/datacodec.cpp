#include "datacodec.h"

#include "platform/memolines.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_X86 1
#endif

namespace qv
{

namespace
{

constexpr std::array<std::int8_t, 256> kSextet = [] {
    std::array<std::int8_t, 256> t{};
    for (auto &v : t) {
        v = -1;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        t[std::size_t(c)] = std::int8_t(c - 'A');
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        t[std::size_t(c)] = std::int8_t(c - 'a' + 26);
    }
    for (int c = '0'; c <= '9'; ++c) {
        t[std::size_t(c)] = std::int8_t(c - '0' + 52);
    }
    t['+'] = 62;
    t['/'] = 63;
    return t;
}();

// The decoding state. Reading at i and writing at o is safe also in one
// buffer: o never passes i, and every step reads before it writes.
struct Base64State {
    const char *in;
    qsizetype n;
    char *out;
    qsizetype i = 0;
    qsizetype o = 0;
    std::uint32_t acc = 0;
    int nbits = 0;
    unsigned stray = 0; // the skipped bytes or'ed together: bit 7 tells a high one

    // One character; skipped when outside the alphabet.
    void step()
    {
        const auto c = static_cast<unsigned char>(in[i++]);
        const int d = kSextet[c];
        if (d < 0) {
            stray |= c;
            return;
        }
        acc = (acc << 6) | std::uint32_t(d);
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            out[o++] = char(acc >> nbits);
            acc &= (1u << nbits) - 1;
        }
    }

    // Four valid characters at a group boundary (nbits == 0, i + 4 <= n).
    bool group()
    {
        const auto *p = reinterpret_cast<const unsigned char *>(in + i);
        const int a = kSextet[p[0]];
        const int b = kSextet[p[1]];
        const int c = kSextet[p[2]];
        const int d = kSextet[p[3]];
        if ((a | b | c | d) < 0) {
            return false;
        }
        const auto v = std::uint32_t(a << 18 | b << 12 | c << 6 | d);
        out[o] = char(v >> 16);
        out[o + 1] = char(v >> 8);
        out[o + 2] = char(v);
        i += 4;
        o += 3;
        return true;
    }

    Base64Result result() const { return {o, (stray & 0x80) != 0}; }
};

#ifdef QV_X86

// 32 characters to their sextets; the mask has a bit set for each character in
// the alphabet. A character is outside it when the table bits of its high and
// low nibble meet; bytes of 0x80 and above always are.
__attribute__((target("avx2"))) inline __m256i sextets(__m256i str, std::uint32_t &validMask)
{
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A, //
                                           0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, //
                                           0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // Added to a character by its high nibble ("/" moved down to index 1).
    const __m256i lutRoll =
        _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, //
                         0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    // 0x2F masks nibbles for the shuffles (they ignore bits 4 to 6) and is "/".
    const __m256i mask2F = _mm256_set1_epi8(0x2F);
    const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(str, 4), mask2F);
    const __m256i loNibbles = _mm256_and_si256(str, mask2F);
    const __m256i hi = _mm256_shuffle_epi8(lutHi, hiNibbles);
    const __m256i lo = _mm256_shuffle_epi8(lutLo, loNibbles);
    validMask = std::uint32_t(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), _mm256_setzero_si256())));
    const __m256i eq2F = _mm256_cmpeq_epi8(str, mask2F);
    return _mm256_add_epi8(str, _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(eq2F, hiNibbles)));
}

// 32 sextets to 24 bytes: bytes 0-11 in the low lane, 12-23 in the high lane.
__attribute__((target("avx2"))) inline __m256i pack(__m256i values)
{
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i quads = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    return _mm256_shuffle_epi8(
        quads, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, //
                                2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

// Stores the 24 bytes of pack() at `at`, writing 28.
__attribute__((target("avx2"))) inline void store24(char *at, __m256i bytes)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at + 12), _mm256_extracti128_si256(bytes, 1));
}

__attribute__((target("avx2"))) Base64Result base64DecodeAvx2(const char *in, qsizetype size,
                                                              char *out)
{
    Base64State s{in, size, out};
    while (s.i < s.n) {
        if (s.nbits == 0 && s.i + 32 <= s.n) {
            std::uint32_t mask = 0;
            const __m256i str = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + s.i));
            const __m256i values = sextets(str, mask);
            if (mask == 0xFFFFFFFFu) {
                // Writes end at o + 28 <= i + 28: inside the 32 bytes just read
                // when decoding in place, inside the slack of a separate output.
                const __m256i bytes = pack(values);
                store24(out + s.o, bytes);
                s.i += 32;
                s.o += 24;
                continue;
            }
            // Every byte of the block is input, passed over or not.
            s.stray |= unsigned(_mm256_movemask_epi8(str)) != 0 ? 0x80u : 0u;
            // The whole groups before the first stray character (a line break).
            const int valid = __builtin_ctz(~mask);
            const int groups = valid / 4;
            if (groups > 0) {
                const __m256i bytes = pack(values);
                if (s.o + 28 <= s.i + groups * 4) {
                    // The 28 bytes written end before the first character not yet read.
                    store24(out + s.o, bytes);
                } else {
                    alignas(32) char tmp[32];
                    store24(tmp, bytes);
                    std::memcpy(out + s.o, tmp, std::size_t(groups) * 3);
                }
                s.i += groups * 4;
                s.o += groups * 3;
            }
            if (valid % 4 == 0) {
                // Stray characters at a group boundary change nothing: pass the run of them.
                const std::uint32_t after = mask >> valid;
                s.i += after == 0 ? 32 - valid : __builtin_ctz(after);
                continue;
            }
            if (groups > 0) {
                continue;
            }
        }
        s.step();
    }
    return s.result();
}

// vpermb through its zero-masking form: GCC 12's plain intrinsic trips
// -Wmaybe-uninitialized on its undefined merge source.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i
permuteBytes(__m512i index, __m512i bytes)
{
    return _mm512_maskz_permutexvar_epi8(~__mmask64(0), index, bytes);
}

// 64 characters to their sextets with one two-table lookup over the low seven
// bits; a character outside the alphabet maps to 0x80, and one of 0x80 or
// above has that bit itself. `bad` gets a bit set for each of them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i sextets64(__m512i str,
                                                                                __mmask64 &bad)
{
    alignas(64) static constexpr auto kTables = [] {
        std::array<std::uint8_t, 128> t{};
        for (std::size_t c = 0; c < 128; ++c) {
            t[c] = kSextet[c] < 0 ? 0x80 : std::uint8_t(kSextet[c]);
        }
        return t;
    }();
    const __m512i low = _mm512_load_si512(kTables.data());
    const __m512i high = _mm512_load_si512(kTables.data() + 64);
    const __m512i values = _mm512_permutex2var_epi8(low, str, high);
    bad = _mm512_test_epi8_mask(_mm512_or_si512(values, str), _mm512_set1_epi8(char(0x80)));
    return values;
}

// 64 sextets to 48 bytes, in the low 48 bytes of the result.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i pack64(__m512i values)
{
    const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
    const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
    // Each 32-bit lane holds three bytes, most significant first in the output.
    alignas(64) static constexpr auto kOrder = [] {
        std::array<std::uint8_t, 64> t{};
        for (std::size_t j = 0; j < 48; ++j) {
            t[j] = std::uint8_t(4 * (j / 3) + 2 - j % 3);
        }
        return t;
    }();
    return permuteBytes(_mm512_load_si512(kOrder.data()), quads);
}

// Decodes sextets (each below 64, none skipped) as one stream: whole groups,
// then a short last group. Returns the new output position.
qsizetype packSextets(const std::uint8_t *values, qsizetype count, char *out, qsizetype o)
{
    std::uint32_t acc = 0;
    int nbits = 0;
    for (qsizetype k = 0; k < count; ++k) {
        acc = (acc << 6) | values[k];
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            out[o++] = char(acc >> nbits);
            acc &= (1u << nbits) - 1;
        }
    }
    return o;
}

// Decodes the staged sextets 64 at a time and moves the rest to the front.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline void
decodeStaged(std::uint8_t *stage, int &w, char *out, qsizetype &o)
{
    constexpr __mmask64 kOut48 = (__mmask64(1) << 48) - 1;
    int k = 0;
    for (; k + 64 <= w; k += 64) {
        const __m512i values = _mm512_load_si512(stage + k);
        _mm512_mask_storeu_epi8(out + o, kOut48, pack64(values));
        o += 48;
    }
    std::memmove(stage, stage + k, std::size_t(w - k));
    w -= k;
}

// Two passes over chunks of the input, each kept in the first-level cache.
// The first turns 64 characters at a time into sextets and packs the valid
// ones together in a staging area: a clean block as it is; one with a single
// run of stray characters (a line break, usually) with the run squeezed out by
// a byte permutation; any other bit by bit. The input advances by whole blocks,
// so no load waits on what the block before held. The second pass decodes
// the staging area 64 sextets at a time; what is left over (less than one
// block, a multiple of four only by chance) waits for the next chunk. The
// output never overtakes the input, so decoding in place is safe: 48 bytes
// are written only after the 64 characters they come from have been read.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) Base64Result
base64DecodeVbmi(const char *in, qsizetype size, char *out)
{
    constexpr int kChunk = 4096;
    alignas(64) std::uint8_t stage[kChunk + 2 * 64];
    const __m512i iota = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    qsizetype i = 0;
    qsizetype o = 0;
    int w = 0; // sextets staged
    bool high = false;
    while (i + 64 <= size) {
        const qsizetype end = std::min(size, i + kChunk);
        for (; i + 64 <= end; i += 64) {
            const __m512i str = _mm512_loadu_si512(in + i);
            __mmask64 bad = 0;
            const __m512i values = sextets64(str, bad);
            if (bad == 0) {
                _mm512_storeu_si512(stage + w, values);
                w += 64;
                continue;
            }
            high |= _mm512_movepi8_mask(str) != 0;
            const int first = __builtin_ctzll(bad);
            const std::uint64_t run = bad >> first;
            if ((run & (run + 1)) == 0) {
                // One run: the characters after it move down over it.
                const int length = __builtin_popcountll(run);
                const __mmask64 after = ~((__mmask64(1) << first) - 1);
                const __m512i index =
                    _mm512_mask_add_epi8(iota, after, iota, _mm512_set1_epi8(char(length)));
                _mm512_storeu_si512(stage + w, permuteBytes(index, values));
                w += 64 - length;
                continue;
            }
            alignas(64) std::uint8_t block[64];
            _mm512_store_si512(block, values);
            for (std::uint64_t good = ~bad; good != 0; good &= good - 1) {
                stage[w++] = block[__builtin_ctzll(good)];
            }
        }
        decodeStaged(stage, w, out, o);
    }
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        const int d = kSextet[c];
        if (d < 0) {
            high |= c >= 0x80;
        } else {
            stage[w++] = std::uint8_t(d);
        }
    }
    decodeStaged(stage, w, out, o);
    o = packSextets(stage, w, out, o);
    return {o, high};
}

bool haveVbmi()
{
    static const bool yes = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return yes;
}

bool haveAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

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

bool utf8ToUtf16Generic(Utf8State &state)
{
    Utf8State st = state; // a local copy stays in registers
    while (st.i < st.n) {
        if (st.s[st.i] < 0x80) {
            st.asciiRun();
        } else if (!st.multiByte()) {
            return false;
        }
    }
    state = st;
    return true;
}

#ifdef QV_X86

// Valid three-byte characters at p, up to five: the mask has bit j set when
// character j is valid; units gets their UTF-16 values.
__attribute__((target("ssse3"), always_inline)) inline unsigned
threeByteChunk(const unsigned char *p, __m128i &units)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i lead = _mm_shuffle_epi8(
        v, _mm_setr_epi8(0, 3, 6, 9, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m128i c1 = _mm_shuffle_epi8(
        v, _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m128i c2 = _mm_shuffle_epi8(
        v, _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m128i leadOk =
        _mm_cmpeq_epi8(_mm_and_si128(lead, _mm_set1_epi8(char(0xF0))), _mm_set1_epi8(char(0xE0)));
    const __m128i contMask = _mm_set1_epi8(char(0xC0));
    const __m128i cont = _mm_set1_epi8(char(0x80));
    const __m128i contOk = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(c1, contMask), cont),
                                         _mm_cmpeq_epi8(_mm_and_si128(c2, contMask), cont));
    // As signed bytes, a continuation byte below 0xA0 is below -96.
    const __m128i c1Low = _mm_cmplt_epi8(c1, _mm_set1_epi8(char(0xA0)));
    const __m128i overlong = _mm_and_si128(_mm_cmpeq_epi8(lead, _mm_set1_epi8(char(0xE0))), c1Low);
    const __m128i surrogate =
        _mm_andnot_si128(c1Low, _mm_cmpeq_epi8(lead, _mm_set1_epi8(char(0xED))));
    const __m128i ok =
        _mm_andnot_si128(_mm_or_si128(overlong, surrogate), _mm_and_si128(leadOk, contOk));
    // Word j: lead << 8 | c1, and c2.
    const __m128i hi =
        _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 4, 3, 7, 6, 10, 9, 13, 12, -1, -1, -1, -1, -1, -1));
    const __m128i lo = _mm_shuffle_epi8(
        v, _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1));
    units = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(hi, _mm_set1_epi16(0x0F00)), 4),
                                      _mm_slli_epi16(_mm_and_si128(hi, _mm_set1_epi16(0x003F)), 6)),
                         _mm_and_si128(lo, _mm_set1_epi16(0x003F)));
    return unsigned(_mm_movemask_epi8(ok)) & 0x1F;
}

// Up to ten valid three-byte characters at i (i + 31 <= n) in one go: a Hangul
// name is one such run. Returns how many were taken; 0 leaves the first to the
// one-character path, which also tells an invalid one.
__attribute__((target("ssse3"), always_inline)) inline int threeByteRun(Utf8State &st)
{
    __m128i first;
    __m128i second;
    const unsigned a = threeByteChunk(st.s + st.i, first);
    const unsigned b = threeByteChunk(st.s + st.i + 15, second);
    const int k = __builtin_ctz(~(a | b << 5));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(st.d + st.o), first);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(st.d + st.o + 5), second);
    st.i += 3 * k;
    st.o += k;
    return k;
}

// One character or run; false on an invalid sequence.
__attribute__((target("ssse3"), always_inline)) inline bool ssse3Step(Utf8State &st)
{
    const unsigned c = st.s[st.i];
    if (c < 0x80) {
        st.asciiRun();
        return true;
    }
    if ((c & 0xF0) == 0xE0 && st.i + 31 <= st.n && threeByteRun(st) > 0) {
        return true;
    }
    return st.multiByte();
}

__attribute__((target("ssse3"))) bool utf8ToUtf16Ssse3(Utf8State &state)
{
    Utf8State st = state; // a local copy stays in registers
    while (st.i < st.n) {
        if (!ssse3Step(st)) {
            return false;
        }
    }
    state = st;
    return true;
}

// Two independent parts side by side: each step waits on the one before it,
// so two chains in one loop keep the processor busy while either waits.
__attribute__((target("ssse3"))) bool utf8ToUtf16Ssse3Pair(Utf8State &first, Utf8State &second)
{
    Utf8State a = first;
    Utf8State b = second;
    while (a.i < a.n && b.i < b.n) {
        if (!ssse3Step(a) || !ssse3Step(b)) {
            return false;
        }
    }
    while (a.i < a.n) {
        if (!ssse3Step(a)) {
            return false;
        }
    }
    while (b.i < b.n) {
        if (!ssse3Step(b)) {
            return false;
        }
    }
    first = a;
    second = b;
    return true;
}

bool haveSsse3()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

#endif // QV_X86

bool utf8ValidScalar(const unsigned char *s, qsizetype n)
{
    char16_t sink[2];
    Utf8State st{s, n, sink};
    while (st.i < st.n) {
        if (s[st.i] < 0x80) {
            ++st.i;
            continue;
        }
        st.o = 0;
        if (!st.multiByte()) {
            return false;
        }
    }
    return true;
}

#ifdef QV_X86

// UTF-8 validation 32 bytes at a time by table lookups on the nibbles of each
// byte and the one before it (the method of Keiser and Lemire, "Validating
// UTF-8 in less than one instruction per byte"). Each table sets, for its
// nibble, the bits of the error kinds the nibble can take part in; a byte pair
// is wrong when all three agree on a bit.
namespace utf8check
{
constexpr std::uint8_t kTooShort = 1 << 0;     // lead byte, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;      // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;    // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;     // F4 90..BF, F5.. 90..BF
constexpr std::uint8_t kSurrogate = 1 << 4;    // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;    // C0 or C1, then a continuation
constexpr std::uint8_t kTooLarge1000 = 1 << 6; // F5.. 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;    // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;     // two continuations (fine only when
                                               // a three- or four-byte lead wants them)
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
} // namespace utf8check

__attribute__((target("avx2"))) inline __m256i table16(std::array<std::uint8_t, 16> t)
{
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t.data()));
    return _mm256_broadcastsi128_si256(half);
}

// The last n bytes of prev, then the first 32 - n of input.
template<int N>
__attribute__((target("avx2"), always_inline)) inline __m256i before(__m256i input, __m256i prev)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prev, input, 0x21), 16 - N);
}

struct Utf8Checker {
    __m256i byte1High;
    __m256i byte1Low;
    __m256i byte2High;
    __m256i lastMax;
    __m256i prev;
    __m256i error;
    __m256i incomplete;

    __attribute__((target("avx2"))) Utf8Checker()
    {
        using namespace utf8check;
        byte1High = table16({kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
                             kTooLong, kTwoConts, kTwoConts, kTwoConts, kTwoConts,
                             kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
                             kTooShort | kTooLarge | kTooLarge1000 | kOverlong4});
        constexpr std::uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
        byte1Low = table16({kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2,
                            kCarry, kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge,
                            kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge});
        constexpr std::uint8_t kCont = kTooLong | kOverlong2 | kTwoConts;
        byte2High =
            table16({kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                     kTooShort, kCont | kOverlong3 | kTooLarge1000 | kOverlong4,
                     kCont | kOverlong3 | kTooLarge, kCont | kSurrogate | kTooLarge,
                     kCont | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort});
        // A lead byte in the last three places wants bytes of the next block.
        lastMax = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
        prev = _mm256_setzero_si256();
        error = _mm256_setzero_si256();
        incomplete = _mm256_setzero_si256();
    }

    __attribute__((target("avx2"), always_inline)) void ascii(__m256i input)
    {
        error = _mm256_or_si256(error, incomplete);
        incomplete = _mm256_setzero_si256();
        prev = input;
    }

    __attribute__((target("avx2"), always_inline)) void check(__m256i input)
    {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i prev1 = before<1>(input, prev);
        const __m256i special = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(
                                 byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                             _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, nibble))),
            _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
        // The third byte of a three- or four-byte character and the fourth of a
        // four-byte one must be continuations: there, and only there, the
        // tables flag two continuations in a row.
        const __m256i third =
            _mm256_subs_epu8(before<2>(input, prev), _mm256_set1_epi8(0xE0 - 0x80));
        const __m256i fourth =
            _mm256_subs_epu8(before<3>(input, prev), _mm256_set1_epi8(0xF0 - 0x80));
        const __m256i must =
            _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
        error = _mm256_or_si256(error, _mm256_xor_si256(must, special));
        incomplete = _mm256_subs_epu8(input, lastMax);
        prev = input;
    }
};

__attribute__((target("avx2"))) bool utf8ValidAvx2(const unsigned char *s, qsizetype n)
{
    Utf8Checker c;
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        if (_mm256_movemask_epi8(input) == 0) {
            c.ascii(input);
        } else {
            c.check(input);
        }
    }
    // The rest padded with zeros, ASCII, which also ends any character the
    // last block left open.
    alignas(32) unsigned char tail[32] = {};
    if (n > i) {
        std::memcpy(tail, s + i, std::size_t(n - i));
    }
    c.check(_mm256_load_si256(reinterpret_cast<const __m256i *>(tail)));
    return _mm256_testz_si256(c.error, c.error) != 0;
}

// The same 64 bytes at a time with AVX-512; the bytes before each place come
// from one two-table byte permutation across the whole block.
template<int N>
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i
before64(__m512i input, __m512i prev)
{
    alignas(64) static constexpr auto kIndex = [] {
        std::array<std::uint8_t, 64> t{};
        for (int j = 0; j < 64; ++j) {
            t[std::size_t(j)] = std::uint8_t(j >= N ? 64 + j - N : 64 - N + j);
        }
        return t;
    }();
    return _mm512_permutex2var_epi8(prev, _mm512_load_si512(kIndex.data()), input);
}

struct Utf8State512 {
    __m512i byte1High;
    __m512i byte1Low;
    __m512i byte2High;
    __m512i lastMax;
    __m512i prev = _mm512_setzero_si512();
    __m512i error = _mm512_setzero_si512();
    __m512i incomplete = _mm512_setzero_si512();

    __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) void ascii(__m512i input)
    {
        error = _mm512_or_si512(error, incomplete);
        incomplete = _mm512_setzero_si512();
        prev = input;
    }

    __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) void check(__m512i input)
    {
        const __m512i nibble = _mm512_set1_epi8(0x0F);
        const __m512i prev1 = before64<1>(input, prev);
        const __m512i special = _mm512_and_si512(
            _mm512_and_si512(_mm512_shuffle_epi8(
                                 byte1High, _mm512_and_si512(_mm512_srli_epi16(prev1, 4), nibble)),
                             _mm512_shuffle_epi8(byte1Low, _mm512_and_si512(prev1, nibble))),
            _mm512_shuffle_epi8(byte2High, _mm512_and_si512(_mm512_srli_epi16(input, 4), nibble)));
        const __m512i third =
            _mm512_subs_epu8(before64<2>(input, prev), _mm512_set1_epi8(0xE0 - 0x80));
        const __m512i fourth =
            _mm512_subs_epu8(before64<3>(input, prev), _mm512_set1_epi8(0xF0 - 0x80));
        const __m512i must =
            _mm512_and_si512(_mm512_or_si512(third, fourth), _mm512_set1_epi8(char(0x80)));
        error = _mm512_or_si512(error, _mm512_xor_si512(must, special));
        incomplete = _mm512_subs_epu8(input, lastMax);
        prev = input;
    }
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) bool utf8ValidAvx512(const unsigned char *s,
                                                                            qsizetype n)
{
    const Utf8Checker tables; // the AVX2 tables, each lane the same
    const __m512i byte1High =
        _mm512_maskz_broadcast_i32x4(__mmask16(0xFFFF), _mm256_castsi256_si128(tables.byte1High));
    const __m512i byte1Low =
        _mm512_maskz_broadcast_i32x4(__mmask16(0xFFFF), _mm256_castsi256_si128(tables.byte1Low));
    const __m512i byte2High =
        _mm512_maskz_broadcast_i32x4(__mmask16(0xFFFF), _mm256_castsi256_si128(tables.byte2High));
    alignas(64) static constexpr auto kLastMax = [] {
        std::array<std::uint8_t, 64> t{};
        for (auto &v : t) {
            v = 0xFF;
        }
        t[61] = 0xF0 - 1;
        t[62] = 0xE0 - 1;
        t[63] = 0xC0 - 1;
        return t;
    }();
    const __m512i lastMax = _mm512_load_si512(kLastMax.data());
    Utf8State512 st{byte1High, byte1Low, byte2High, lastMax};
    qsizetype i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i input = _mm512_loadu_si512(s + i);
        if (_mm512_movepi8_mask(input) == 0) {
            st.ascii(input);
        } else {
            st.check(input);
        }
    }
    alignas(64) unsigned char tail[64] = {};
    if (n > i) {
        std::memcpy(tail, s + i, std::size_t(n - i));
    }
    st.check(_mm512_load_si512(tail));
    return _mm512_test_epi8_mask(st.error, st.error) == 0;
}

#endif // QV_X86

} // namespace

bool isUtf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
#ifdef QV_X86
    if (haveVbmi()) {
        return utf8ValidAvx512(s, bytes.size());
    }
#endif
    return isUtf8Avx2(bytes);
}

bool isUtf8Avx2(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
#ifdef QV_X86
    if (haveAvx2()) {
        return utf8ValidAvx2(s, bytes.size());
    }
#endif
    return utf8ValidScalar(s, bytes.size());
}

bool isUtf8Scalar(QByteArrayView bytes)
{
    return utf8ValidScalar(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#ifdef __SSE2__
    __m128i acc = _mm_setzero_si128();
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 48));
        acc = _mm_or_si128(acc, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
    }
    if (_mm_movemask_epi8(acc) != 0) {
        return false;
    }
#endif
    unsigned char rest = 0;
    for (; i < n; ++i) {
        rest |= static_cast<unsigned char>(p[i]);
    }
    return rest < 0x80;
}

namespace
{

Base64Result base64DecodeScalar(const char *in, qsizetype size, char *out)
{
    Base64State s{in, size, out};
    while (s.i < s.n) {
        if (s.nbits == 0 && s.i + 4 <= s.n && s.group()) {
            continue;
        }
        s.step();
    }
    return s.result();
}

} // namespace

bool base64HasAvx2()
{
#ifdef QV_X86
    return haveAvx2();
#else
    return false;
#endif
}

bool base64HasAvx512Vbmi()
{
#ifdef QV_X86
    return haveVbmi();
#else
    return false;
#endif
}

Base64Result base64Decode(const char *in, qsizetype size, char *out)
{
#ifdef QV_X86
    if (haveVbmi()) {
        return base64DecodeVbmi(in, size, out);
    }
    if (haveAvx2()) {
        return base64DecodeAvx2(in, size, out);
    }
#endif
    return base64DecodeScalar(in, size, out);
}

qsizetype base64DecodeInPlace(char *data, qsizetype size)
{
    return base64Decode(data, size, data).size;
}

qsizetype base64DecodeInPlaceScalar(char *data, qsizetype size)
{
    return base64DecodeScalar(data, size, data).size;
}

qsizetype base64DecodeInPlaceAvx2(char *data, qsizetype size)
{
#ifdef QV_X86
    if (haveAvx2()) {
        return base64DecodeAvx2(data, size, data).size;
    }
#endif
    return base64DecodeScalar(data, size, data).size;
}

qsizetype base64DecodeInPlaceAvx512Vbmi(char *data, qsizetype size)
{
#ifdef QV_X86
    if (haveVbmi()) {
        return base64DecodeVbmi(data, size, data).size;
    }
#endif
    return base64DecodeScalar(data, size, data).size;
}

namespace
{

#ifdef QV_X86

bool haveAvx512Utf16()
{
    static const bool yes =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return yes;
}

// Valid UTF-8 to UTF-16, 32 bytes at a time: each byte is widened together
// with the two after it, every place gets the value of a character starting
// there (one, two or three bytes), and the places where characters do start
// are packed together. A character that ends past the 32 bytes was read
// whole; its continuation bytes start nothing in the next step. Stretches
// with four-byte characters go one character at a time. Writes up to 32
// units past the result.
//
// With line ends, the places of the line breaks (see LineBounds) of each step
// are taken from the units while they are still in a register, and stored
// without branches: nothing is read back for them.
struct NoLineEnds {
    void units(std::uint32_t, std::uint32_t, int, qsizetype) {}
    void scan(const char16_t *, qsizetype, qsizetype) {}
};

struct LineEnds {
    std::int32_t *ends;
    qsizetype count = 0;
    std::uint32_t crBefore = 0; // the unit before the next is a CR

    // width (1..32) units from unit `at` on, bit k of cr / lf set when unit
    // at + k is CR / LF.
    __attribute__((target("bmi,popcnt"), always_inline)) void
    units(std::uint32_t cr, std::uint32_t lf, int width, qsizetype at)
    {
        const std::uint32_t breaks = cr | (lf & ~((cr << 1) | crBefore));
        crBefore = (cr >> (width - 1)) & 1;
        // Mostly none, one or two breaks in a step: two places are written
        // whatever there is, the rest only when there are more.
        const std::uint32_t second = breaks & (breaks - 1);
        ends[count] = std::int32_t(at) + std::int32_t(_tzcnt_u32(breaks));
        ends[count + 1] = std::int32_t(at) + std::int32_t(_tzcnt_u32(second));
        const int found = __builtin_popcount(breaks);
        if (found > 2) [[unlikely]] {
            qsizetype k = count + 2;
            for (std::uint32_t rest = second & (second - 1); rest != 0; rest &= rest - 1) {
                ends[k++] = std::int32_t(at) + std::int32_t(_tzcnt_u32(rest));
            }
        }
        count += found;
    }
    // Units d[from, to) as written.
    void scan(const char16_t *d, qsizetype from, qsizetype to)
    {
        bool cr = crBefore != 0;
        for (qsizetype u = from; u < to; ++u) {
            const bool lfAlone = d[u] == u'\n' && !cr;
            cr = d[u] == u'\r';
            ends[count] = std::int32_t(u);
            count += qsizetype(cr || lfAlone);
        }
        crBefore = cr ? 1 : 0;
    }
};

template<typename Lines>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt,bmi,bmi2"))) qsizetype
utf8ValidToUtf16Avx512(const unsigned char *s, qsizetype n, char16_t *d, Lines &linesOut)
{
    Lines lines = linesOut; // a local copy stays in registers
    constexpr bool kLines = !std::is_same_v<Lines, NoLineEnds>;
    qsizetype i = 0;
    qsizetype o = 0;
    const __m512i six = _mm512_set1_epi16(0x3F);
    while (i + 34 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const __mmask32 high = _mm256_movepi8_mask(v);
        if (high == 0) {
            _mm512_storeu_si512(d + o, _mm512_cvtepu8_epi16(v));
            if constexpr (kLines) {
                lines.units(_mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\r')),
                            _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\n')), 32, o);
            }
            i += 32;
            o += 32;
            continue;
        }
        if (_mm256_cmpge_epu8_mask(v, _mm256_set1_epi8(char(0xF0))) != 0) {
            const qsizetype stop = i + 32;
            while ((s[i] & 0xC0) == 0x80) {
                ++i; // the end of a character the step before wrote
            }
            Utf8State st{s, n, d, i, o};
            while (st.i < stop) {
                if (s[st.i] < 0x80) {
                    d[st.o++] = char16_t(s[st.i++]);
                } else {
                    st.multiByte();
                }
            }
            lines.scan(d, o, st.o);
            i = st.i;
            o = st.o;
            continue;
        }
        const __mmask32 starts = _mm256_cmpneq_epi8_mask(
            _mm256_and_si256(v, _mm256_set1_epi8(char(0xC0))), _mm256_set1_epi8(char(0x80)));
        const __m512i b0 = _mm512_cvtepu8_epi16(v);
        const __m512i b1 = _mm512_and_si512(
            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 1))),
            six);
        const __m512i b2 = _mm512_and_si512(
            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 2))),
            six);
        const __m512i two = _mm512_or_si512(
            _mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), b1);
        // Shifting by 12 in 16 bits keeps the lead byte's low four bits only.
        const __m512i three = _mm512_or_si512(
            _mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(b1, 6)), b2);
        __m512i units =
            _mm512_mask_mov_epi16(b0, _mm512_cmpge_epu16_mask(b0, _mm512_set1_epi16(0xC0)), two);
        units = _mm512_mask_mov_epi16(units, _mm512_cmpge_epu16_mask(b0, _mm512_set1_epi16(0xE0)),
                                      three);
        const __m512i packed = _mm512_maskz_compress_epi16(starts, units);
        _mm512_storeu_si512(d + o, packed);
        const int count = __builtin_popcount(starts);
        if constexpr (kLines) {
            // CR and LF are one-byte characters: their places among the
            // character starts are their places among the units.
            if (count != 0) {
                lines.units(_pext_u32(_mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\r')), starts),
                            _pext_u32(_mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\n')), starts),
                            count, o);
            }
        }
        o += count;
        i += 32;
    }
    // The rest from the next character on: continuation bytes of one already
    // written are passed.
    while (i < n && (s[i] & 0xC0) == 0x80) {
        ++i;
    }
    Utf8State st{s, n, d, i, o};
    utf8ToUtf16Generic(st);
    lines.scan(d, o, st.o);
    linesOut = lines;
    return st.o;
}

#endif // QV_X86

// Texts from this size on are decoded in two parts side by side.
constexpr qsizetype kPairMinimum = 512;

enum class Utf16Path { Scalar, Ssse3, Fastest };

bool utf8ToUtf16(QByteArrayView bytes, QString &out, Utf16Path path, LineBounds *lines = nullptr)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // Each byte gives at most one UTF-16 unit; the slack lets the vector paths
    // store 32 units past a short run. The storage out holds is reused when it
    // is its own and not far too large, so a memo loaded file after file keeps
    // one buffer.
    const qsizetype need = n + 32;
    if (out.isDetached() && out.capacity() >= need && out.capacity() <= 2 * need + 65536) {
        out.resize(need);
    } else {
        out = QString(need, Qt::Uninitialized);
    }
    auto *d = reinterpret_cast<char16_t *>(out.data());
#ifdef QV_X86
    if (path == Utf16Path::Fastest && haveAvx512Utf16()) {
        // Checked first, then converted without checks.
        if (!utf8ValidAvx512(s, n)) {
            return false;
        }
        std::int32_t *ends = lines != nullptr ? LineBounds::ends(n) : nullptr;
        if (ends != nullptr) {
            LineEnds found{ends};
            out.resize(utf8ValidToUtf16Avx512(s, n, d, found));
            lines->finish(d, out.size(), ends, found.count);
        } else {
            NoLineEnds none;
            out.resize(utf8ValidToUtf16Avx512(s, n, d, none));
        }
        return true;
    }
    if (path != Utf16Path::Scalar && haveSsse3()) {
        // A longer text is split after a line feed near its middle, which no
        // character spans. The second part is written from unit `split` on, out
        // of reach of the first (never more units than bytes), then moved down.
        const void *lf =
            n >= kPairMinimum ? std::memchr(s + n / 2, '\n', std::size_t(n - n / 2)) : nullptr;
        if (lf != nullptr) {
            const qsizetype split = static_cast<const unsigned char *>(lf) - s + 1;
            Utf8State a{s, split, d};
            Utf8State b{s + split, n - split, d + split};
            if (!utf8ToUtf16Ssse3Pair(a, b)) {
                return false;
            }
            std::memmove(d + a.o, d + split, std::size_t(b.o) * sizeof(char16_t));
            out.resize(a.o + b.o);
            return true;
        }
        Utf8State st{s, n, d};
        if (!utf8ToUtf16Ssse3(st)) {
            return false;
        }
        out.resize(st.o);
        return true;
    }
#else
    Q_UNUSED(path);
#endif
    Utf8State st{s, n, d};
    if (!utf8ToUtf16Generic(st)) {
        return false;
    }
    out.resize(st.o);
    return true;
}

} // namespace

bool utf8ToUtf16Strict(QByteArrayView bytes, QString &out)
{
    return utf8ToUtf16(bytes, out, Utf16Path::Fastest);
}

bool utf8ToUtf16Strict(QByteArrayView bytes, QString &out, LineBounds &lines)
{
    return utf8ToUtf16(bytes, out, Utf16Path::Fastest, &lines);
}

bool utf8ToUtf16StrictScalar(QByteArrayView bytes, QString &out)
{
    return utf8ToUtf16(bytes, out, Utf16Path::Scalar);
}

bool utf8ToUtf16StrictSsse3(QByteArrayView bytes, QString &out)
{
    return utf8ToUtf16(bytes, out, Utf16Path::Ssse3);
}

bool utf8ToUtf16HasAvx512()
{
#ifdef QV_X86
    return haveAvx512Utf16();
#else
    return false;
#endif
}

} // namespace qv
