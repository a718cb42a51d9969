// The UTF-8 check of the data text (and the plain ASCII one): scalar, AVX2
// and AVX-512 paths.

#include "datacodec.h"
#include "datacodec_p.h"
#include "platform/memolines.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qv
{

namespace codec
{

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

} // namespace codec

using namespace codec;

namespace
{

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
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"),
               always_inline)) inline __m512i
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

    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"),
                   always_inline)) void
    ascii(__m512i input)
    {
        error = _mm512_or_si512(error, incomplete);
        incomplete = _mm512_setzero_si512();
        prev = input;
    }

    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"),
                   always_inline)) void
    check(__m512i input)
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

struct NoLineEnds {
    __attribute__((target("avx512f"), always_inline)) void block(__m512i) {}
};

// The places of the line breaks (see LineBounds) in UTF-16 units of the
// text, found 64 bytes at a time: a break's place is the number of units
// that the characters before it give, one each, two for a four-byte one.
// A block's places are packed together in a register and stored 16 at a
// time, without a branch for each.
struct LineEnds {
    std::int32_t *ends;
    qsizetype count = 0;
    qsizetype units = 0;        // units before the block
    std::uint64_t crBefore = 0; // the byte before the block is a CR
    static constexpr std::int32_t kCrLf = LineBounds::kCrLf;

    // The place of the lowest break in rest, marked when crLf has its bit.
    __attribute__((target("popcnt,bmi,bmi2"), always_inline)) std::int32_t
    place(std::uint64_t rest, std::uint64_t starts, std::uint64_t four, std::uint64_t crLf) const
    {
        const unsigned at = unsigned(_tzcnt_u64(rest));
        return marked(units + qsizetype(_mm_popcnt_u64(_bzhi_u64(starts, at))) +
                          qsizetype(_mm_popcnt_u64(_bzhi_u64(four, at))),
                      _bextr_u64(crLf, at, 1));
    }
    static std::int32_t marked(qsizetype place, std::uint64_t crLf)
    {
        return std::int32_t(std::uint32_t(place) | std::uint32_t(crLf) << 31);
    }

    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"),
                   always_inline)) void
    block(__m512i input)
    {
        const std::uint64_t cr = _mm512_cmpeq_epi8_mask(input, _mm512_set1_epi8('\r'));
        const std::uint64_t lf = _mm512_cmpeq_epi8_mask(input, _mm512_set1_epi8('\n'));
        // Bytes 0x80 to 0xBF (-128 to -65 as signed) continue a character.
        const std::uint64_t starts = _mm512_cmpgt_epi8_mask(input, _mm512_set1_epi8(char(0xBF)));
        const std::uint64_t four = _mm512_cmpge_epu8_mask(input, _mm512_set1_epi8(char(0xF0)));
        const std::uint64_t breaks = cr | (lf & ~((cr << 1) | crBefore));
        const std::uint64_t crLf = cr & (lf >> 1);
        if ((crBefore & lf) != 0) [[unlikely]] {
            ends[count - 1] |= kCrLf; // the CR that ended the block before
        }
        crBefore = cr >> 63;
        if (four != 0) [[unlikely]] {
            for (std::uint64_t rest = breaks; rest != 0; rest &= rest - 1) {
                ends[count++] = place(rest, starts, four, crLf);
            }
        } else {
            // The breaks among the character starts: each start is one unit.
            // Their offsets in the block, 0x80 added to each CR that an LF
            // follows, packed together and widened (the masked forms: GCC 12's
            // plain ones trip -Wmaybe-uninitialized on their undefined merge
            // sources).
            alignas(64) static constexpr auto kIota = [] {
                std::array<std::uint8_t, 64> t{};
                for (std::size_t j = 0; j < 64; ++j) {
                    t[j] = std::uint8_t(j);
                }
                return t;
            }();
            const std::uint64_t first = _pext_u64(breaks, starts);
            const __m512i iota = _mm512_load_si512(kIota.data());
            const __m512i offsets = _mm512_maskz_compress_epi8(
                first, _mm512_mask_add_epi8(iota, _pext_u64(crLf, starts), iota,
                                            _mm512_set1_epi8(char(0x80))));
            const auto found = qsizetype(_mm_popcnt_u64(first));
            const __m512i base = _mm512_set1_epi32(std::int32_t(units));
            const __m512i wide = _mm512_maskz_cvtepu8_epi32(
                0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, offsets, 0));
            _mm512_storeu_si512(
                ends + count,
                _mm512_or_si512(
                    _mm512_add_epi32(_mm512_and_si512(wide, _mm512_set1_epi32(0x3F)), base),
                    _mm512_and_si512(_mm512_maskz_slli_epi32(0xFFFF, wide, 24),
                                     _mm512_set1_epi32(kCrLf))));
            if (found > 16) [[unlikely]] {
                alignas(64) std::uint8_t rest[64];
                _mm512_store_si512(rest, offsets);
                for (qsizetype k = 16; k < found; ++k) {
                    ends[count + k] = marked(units + (rest[k] & 0x3F), rest[k] >> 7);
                }
            }
            count += found;
        }
        units += qsizetype(_mm_popcnt_u64(starts)) + qsizetype(_mm_popcnt_u64(four));
    }
};

template<typename Lines>
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"))) bool
checkUtf8Avx512(const unsigned char *s, qsizetype n, Lines &lines)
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
        lines.block(input);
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
    const __m512i last = _mm512_load_si512(tail);
    lines.block(last); // the zeros after the text hold no break
    st.check(last);
    return _mm512_test_epi8_mask(st.error, st.error) == 0;
}

#endif // QV_X86

} // namespace

#ifdef QV_X86

namespace codec
{

__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"))) bool
utf8ValidAvx512(const unsigned char *s, qsizetype n)
{
    NoLineEnds none;
    return checkUtf8Avx512(s, n, none);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2"))) bool
utf8ValidAvx512(const unsigned char *s, qsizetype n, std::int32_t *ends, qsizetype &count)
{
    LineEnds lines{ends};
    const bool valid = checkUtf8Avx512(s, n, lines);
    count = lines.count;
    return valid;
}

} // namespace codec

#endif // QV_X86

bool isUtf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
#ifdef QV_X86
    if (cpu::avx512vbmi2()) {
        return utf8ValidAvx512(s, bytes.size());
    }
#endif
    return isUtf8Avx2(bytes);
}

bool isUtf8Avx2(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
#ifdef QV_X86
    if (cpu::avx2()) {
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

} // namespace qv
