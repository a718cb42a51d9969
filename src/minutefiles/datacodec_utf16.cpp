// Strict UTF-8 to UTF-16 conversion of the data text: scalar, SSSE3 and
// AVX-512 paths; on the last the check before the conversion also finds the
// line bounds.

#include "datacodec.h"
#include "datacodec_p.h"
#include "platform/memolines.h"

#include <cstdint>
#include <cstring>

namespace qv
{

using namespace codec;

namespace
{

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

// Valid UTF-8 to UTF-16, 32 bytes at a time: each byte is widened together
// with the two after it, every place gets the value of a character starting
// there (one, two or three bytes), and the places where characters do start
// are packed together. A character that ends past the 32 bytes was read
// whole; its continuation bytes start nothing in the next step. Stretches
// with four-byte characters go one character at a time. Writes up to 32
// units past the result.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt,bmi,bmi2"))) qsizetype
utf8ValidToUtf16Avx512(const unsigned char *s, qsizetype n, char16_t *d)
{
    qsizetype i = 0;
    qsizetype o = 0;
    const __m512i six = _mm512_set1_epi16(0x3F);
    while (i + 34 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const __mmask32 high = _mm256_movepi8_mask(v);
        if (high == 0) {
            _mm512_storeu_si512(d + o, _mm512_cvtepu8_epi16(v));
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
    if (path == Utf16Path::Fastest && cpu::avx512vbmi2vl()) {
        // Checked first (finding the line ends on the way where asked), then
        // converted without checks.
        std::int32_t *ends = lines != nullptr ? LineBounds::ends(n) : nullptr;
        qsizetype count = 0;
        if (!(ends != nullptr ? utf8ValidAvx512(s, n, ends, count) : utf8ValidAvx512(s, n))) {
            return false;
        }
        out.resize(utf8ValidToUtf16Avx512(s, n, d));
        if (ends != nullptr) {
            lines->finish(out.size(), ends, count);
        }
        return true;
    }
    if (path != Utf16Path::Scalar && cpu::ssse3()) {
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
    return cpu::avx512vbmi2vl();
#else
    return false;
#endif
}

} // namespace qv
