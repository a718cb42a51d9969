// Base64 decoding of the data files: scalar, AVX2 and AVX-512 VBMI paths.

#include "datacodec.h"
#include "datacodec_p.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qv
{

using namespace codec;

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

#endif // QV_X86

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
    return cpu::avx2();
#else
    return false;
#endif
}

bool base64HasAvx512Vbmi()
{
#ifdef QV_X86
    return cpu::avx512vbmi();
#else
    return false;
#endif
}

Base64Result base64Decode(const char *in, qsizetype size, char *out)
{
#ifdef QV_X86
    if (cpu::avx512vbmi()) {
        return base64DecodeVbmi(in, size, out);
    }
    if (cpu::avx2()) {
        return base64DecodeAvx2(in, size, out);
    }
#endif
    return base64DecodeScalar(in, size, out);
}

qsizetype base64DecodeInPlace(char *data, qsizetype size)
{
    return base64Decode(data, size, data).size;
}

Base64Result base64DecodeScalarPath(const char *in, qsizetype size, char *out)
{
    return base64DecodeScalar(in, size, out);
}

Base64Result base64DecodeAvx2Path(const char *in, qsizetype size, char *out)
{
#ifdef QV_X86
    if (cpu::avx2()) {
        return base64DecodeAvx2(in, size, out);
    }
#endif
    return base64DecodeScalar(in, size, out);
}

Base64Result base64DecodeAvx512VbmiPath(const char *in, qsizetype size, char *out)
{
#ifdef QV_X86
    if (cpu::avx512vbmi()) {
        return base64DecodeVbmi(in, size, out);
    }
#endif
    return base64DecodeScalar(in, size, out);
}

} // namespace qv
