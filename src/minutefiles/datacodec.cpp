#include "datacodec.h"

#include <array>
#include <cstdint>
#include <cstring>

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

// The decoding state. Reading at i and writing at o in one buffer is safe:
// o never passes i, and every step reads before it writes.
struct Base64State {
    char *data;
    qsizetype n;
    qsizetype i = 0;
    qsizetype o = 0;
    std::uint32_t acc = 0;
    int nbits = 0;

    // One character; skipped when outside the alphabet.
    void step()
    {
        const int d = kSextet[static_cast<unsigned char>(data[i++])];
        if (d < 0) {
            return;
        }
        acc = (acc << 6) | std::uint32_t(d);
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            data[o++] = char(acc >> nbits);
            acc &= (1u << nbits) - 1;
        }
    }

    // Four valid characters at a group boundary (nbits == 0, i + 4 <= n).
    bool group()
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data + i);
        const int a = kSextet[p[0]];
        const int b = kSextet[p[1]];
        const int c = kSextet[p[2]];
        const int d = kSextet[p[3]];
        if ((a | b | c | d) < 0) {
            return false;
        }
        const auto v = std::uint32_t(a << 18 | b << 12 | c << 6 | d);
        data[o] = char(v >> 16);
        data[o + 1] = char(v >> 8);
        data[o + 2] = char(v);
        i += 4;
        o += 3;
        return true;
    }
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

__attribute__((target("avx2"))) qsizetype base64DecodeAvx2(char *data, qsizetype size)
{
    Base64State s{data, size};
    while (s.i < s.n) {
        if (s.nbits == 0 && s.i + 32 <= s.n) {
            std::uint32_t mask = 0;
            const __m256i values =
                sextets(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + s.i)), mask);
            if (mask == 0xFFFFFFFFu) {
                // Writes end at o + 28 <= i + 28: inside the 32 bytes just read.
                const __m256i bytes = pack(values);
                store24(data + s.o, bytes);
                s.i += 32;
                s.o += 24;
                continue;
            }
            // The whole groups before the first stray character (a line break).
            const int valid = __builtin_ctz(~mask);
            const int groups = valid / 4;
            if (groups > 0) {
                const __m256i bytes = pack(values);
                if (s.o + 28 <= s.i + groups * 4) {
                    // The 28 bytes written end before the first character not yet read.
                    store24(data + s.o, bytes);
                } else {
                    alignas(32) char tmp[32];
                    store24(tmp, bytes);
                    std::memcpy(data + s.o, tmp, std::size_t(groups) * 3);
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
    return s.o;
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

} // namespace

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

qsizetype base64DecodeInPlaceScalar(char *data, qsizetype size)
{
    Base64State s{data, size};
    while (s.i < s.n) {
        if (s.nbits == 0 && s.i + 4 <= s.n && s.group()) {
            continue;
        }
        s.step();
    }
    return s.o;
}

qsizetype base64DecodeInPlace(char *data, qsizetype size)
{
#ifdef QV_X86
    if (haveAvx2()) {
        return base64DecodeAvx2(data, size);
    }
#endif
    return base64DecodeInPlaceScalar(data, size);
}

namespace
{

// Texts from this size on are decoded in two parts side by side.
constexpr qsizetype kPairMinimum = 512;

bool utf8ToUtf16(QByteArrayView bytes, QString &out, bool vectorRuns)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // Each byte gives at most one UTF-16 unit; the slack lets the vector paths
    // store 32 units past a short run.
    out = QString(n + 32, Qt::Uninitialized);
    auto *d = reinterpret_cast<char16_t *>(out.data());
#ifdef QV_X86
    if (vectorRuns && haveSsse3()) {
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
    Q_UNUSED(vectorRuns);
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
    return utf8ToUtf16(bytes, out, true);
}

bool utf8ToUtf16StrictScalar(QByteArrayView bytes, QString &out)
{
    return utf8ToUtf16(bytes, out, false);
}

} // namespace qv
