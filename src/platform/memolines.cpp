/*
 * Keeps a memo's lines in one text buffer, with a flat vector of start/end pairs, two entries per
 * line. Edits append the new line at the buffer's end and repoint its pair, so replaced and
 * removed text stays behind as waste. m_liveChars counts the units that lines still use, and
 * compactIfWasteful rebuilds the buffer once the waste outgrows it. splitLines makes the pairs
 * from a whole text with a vector scan for CR and LF, LineBounds::finish makes them from a list of
 * line ends, and every change ends in touched().
 */
#include "memolines.h"

#include "cpufeatures.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv
{

void MemoLines::clear()
{
    m_text.clear();
    m_bounds.clear();
    m_liveChars = 0;
    touched();
}

std::pair<qsizetype, qsizetype> MemoLines::store(const QString &line)
{
    // Appending leaves all earlier units in place, so existing pairs stay valid.
    const qsizetype start = m_text.size();
    m_text += line;
    m_liveChars += line.size();
    return {start, m_text.size()};
}

void MemoLines::add(const QString &line)
{
    const auto [start, end] = store(line);
    m_bounds.push_back(start);
    m_bounds.push_back(end);
    touched();
}

void MemoLines::setLine(int i, const QString &line)
{
    // i must be an existing line index; the old length leaves the live count before the new text
    // is stored.
    const std::size_t at = std::size_t(i) * 2;
    m_liveChars -= m_bounds[at + 1] - m_bounds[at];
    const auto [start, end] = store(line);
    m_bounds[at] = start;
    m_bounds[at + 1] = end;
    compactIfWasteful();
    touched();
}

void MemoLines::insert(int i, const QString &line)
{
    const auto [start, end] = store(line);
    const auto at = m_bounds.begin() + std::ptrdiff_t(i) * 2;
    // Only the bounds shift; no text becomes waste, so no compaction check follows.
    m_bounds.insert(at, {start, end});
    touched();
}

void MemoLines::remove(int i)
{
    const auto at = m_bounds.begin() + std::ptrdiff_t(i) * 2;
    m_liveChars -= at[1] - at[0];
    m_bounds.erase(at, at + 2);
    compactIfWasteful();
    touched();
}

void MemoLines::setText(const QString &text)
{
    m_text = text; // shared, not copied
    splitLines();
    touched();
}

void MemoLines::setText(QString &&text)
{
    m_text = std::move(text);
    splitLines();
    touched();
}

namespace
{

// Calls blockBreaks(i, mask) for each block of 64 units at p[i] in order, bit
// k of mask set for a line break at p[i + k], and returns where the blocks
// ended (a multiple of 64). The LF of a CR LF is taken out of the mask, so
// each bit left is one break.
template<typename BlockBreaks>
qsizetype breaksSse2(const char16_t *p, qsizetype n, BlockBreaks &&blockBreaks)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    std::uint64_t crBefore = 0; // a CR in the last unit of the block before
    for (; i + 64 <= n; i += 64) {
        std::uint64_t crMask = 0;
        std::uint64_t lfMask = 0;
        for (int k = 0; k < 64; k += 16) {
            // Two 8-unit loads per round. packs_epi16 narrows the 0/-1 compare results to bytes,
            // so movemask gives one bit per unit, 16 bits placed at k.
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + k + 8));
            const auto crBits = unsigned(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr))));
            const auto lfBits = unsigned(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
            crMask |= std::uint64_t(crBits) << k;
            lfMask |= std::uint64_t(lfBits) << k;
        }
        // Worked: for "a\r\nb" at a block start, crMask is bit 1 and lfMask bit 2, which crMask <<
        // 1 clears; crBefore carries a CR in unit 63 to unit 0 of the next block.
        const std::uint64_t breaks = crMask | (lfMask & ~((crMask << 1) | crBefore));
        crBefore = crMask >> 63;
        blockBreaks(i, breaks);
    }
#else
    // Without SSE2 no block is scanned and 0 is returned, so the scalar loop in splitLines reads
    // the whole text.
    Q_UNUSED(p);
    Q_UNUSED(n);
    Q_UNUSED(blockBreaks);
#endif
    return i;
}

#if defined(__x86_64__)
// The same with AVX-512: one compare gives the mask of 32 units.
template<typename BlockBreaks>
__attribute__((target("avx512f,avx512bw"))) qsizetype breaksAvx512(const char16_t *p, qsizetype n,
                                                                   BlockBreaks &&blockBreaks)
{
    const __m512i cr = _mm512_set1_epi16(u'\r');
    const __m512i lf = _mm512_set1_epi16(u'\n');
    std::uint64_t crBefore = 0;
    qsizetype i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i a = _mm512_loadu_si512(p + i);
        const __m512i b = _mm512_loadu_si512(p + i + 32);
        const std::uint64_t crMask = std::uint64_t(_mm512_cmpeq_epi16_mask(a, cr)) |
                                     std::uint64_t(_mm512_cmpeq_epi16_mask(b, cr)) << 32;
        const std::uint64_t lfMask = std::uint64_t(_mm512_cmpeq_epi16_mask(a, lf)) |
                                     std::uint64_t(_mm512_cmpeq_epi16_mask(b, lf)) << 32;
        const std::uint64_t breaks = crMask | (lfMask & ~((crMask << 1) | crBefore));
        crBefore = crMask >> 63;
        blockBreaks(i, breaks);
    }
    return i;
}
#endif

} // namespace

void MemoLines::splitLines()
{
    const auto *p = reinterpret_cast<const char16_t *>(m_text.constData());
    const qsizetype n = m_text.size();
    qsizetype start = 0;
    qsizetype live = 0;
    // The bounds are written through a pointer into room made ahead: at most
    // 64 lines end in one block, so growing is checked once a block.
    m_bounds.resize(std::max<std::size_t>(m_bounds.capacity(), 256));
    qsizetype *w = m_bounds.data();
    qsizetype *room = w + m_bounds.size();
    auto makeRoom = [&]() {
        // One block can end 64 lines, or 128 entries; the two beyond that cover the last line
        // written after the scan.
        if (room - w < 2 * 64 + 2) {
            const std::size_t used = std::size_t(w - m_bounds.data());
            m_bounds.resize(m_bounds.size() * 2);
            w = m_bounds.data() + used;
            room = m_bounds.data() + m_bounds.size();
        }
    };
    // A break at p[at] ends the line from start; the LF of a CR LF is passed
    // over through `start`.
    auto breakAt = [&](qsizetype at) {
        // In the scalar tail both units of a CR LF arrive here; the LF lies before start and is
        // skipped, also when its CR ended the last vector block.
        if (at < start) {
            return;
        }
        w[0] = start;
        w[1] = at;
        w += 2;
        live += at - start;
        // Worked: "ab\r\ncd" breaks at 2, start becomes 4, and the lines are [0,2) and [4,6).
        start = at + 1 + qsizetype(p[at] == u'\r' && at + 1 < n && p[at + 1] == u'\n');
    };
    auto blockBreaks = [&](qsizetype base, std::uint64_t breaks) {
        makeRoom();
        while (breaks != 0) {
            // ctz finds the lowest set bit and breaks &= breaks - 1 clears it, so breaks are taken
            // left to right.
            breakAt(base + __builtin_ctzll(breaks));
            breaks &= breaks - 1;
        }
    };
    qsizetype i = 0;
#if defined(__x86_64__)
    // The AVX-512 path is chosen at run time, so the same build runs where AVX-512BW is absent.
    if (cpu::avx512bw()) {
        i = breaksAvx512(p, n, blockBreaks);
    } else {
        i = breaksSse2(p, n, blockBreaks);
    }
#else
    i = breaksSse2(p, n, blockBreaks);
#endif
    for (; i < n; ++i) {
        if (p[i] == u'\r' || p[i] == u'\n') {
            makeRoom();
            breakAt(i);
        }
    }
    makeRoom();
    // A text ending in a break adds no empty last line, and an empty text has no lines.
    if (start < n) {
        w[0] = start;
        w[1] = n;
        w += 2;
        live += n - start;
    }
    m_bounds.resize(std::size_t(w - m_bounds.data()));
    m_liveChars = live;
}

std::int32_t *LineBounds::ends(qsizetype n)
{
    // Ends are stored as int32, so a text that long gets no buffer.
    if (n > INT32_MAX - 64) {
        return nullptr;
    }
    // Kept from text to text; one that a very large text grew is given back.
    thread_local std::vector<std::int32_t> places;
    const std::size_t need = std::size_t(n) + 32;
    // Worked: after a 10,000,000-unit text, a 100-unit one needs 132 entries, and a capacity above
    // 2*132 + 1,048,576 is freed first.
    if (places.capacity() > 2 * need + (1 << 20)) {
        places = std::vector<std::int32_t>();
    }
    if (places.size() < need) {
        places.resize(need);
    }
    return places.data();
}

void LineBounds::finish(qsizetype n, const std::int32_t *ends, qsizetype count)
{
    m_bounds->resize(std::size_t(count) * 2 + 2);
    qsizetype *w = m_bounds->data();
    qsizetype start = 0;
    qsizetype pairedLf = 0;
    for (qsizetype k = 0; k < count; ++k) {
        const auto place = std::uint32_t(ends[k]);
        // Clearing the kCrLf bits gives the break's place; bit 31 marks a following LF that the
        // next line skips.
        const qsizetype end = place & ~std::uint32_t(kCrLf);
        // The LF of a CR LF is passed over.
        const qsizetype pair = place >> 31;
        w[0] = start;
        w[1] = end;
        w += 2;
        pairedLf += pair;
        start = end + 1 + pair;
    }
    if (start < n) {
        w[0] = start;
        w[1] = n;
        w += 2;
    }
    m_bounds->resize(std::size_t(w - m_bounds->data()));
    // Each break uses one unit and each paired LF another, so "ab\r\ncd" gives 6 - 1 - 1 = 4 live
    // units.
    m_liveChars = n - count - pairedLf;
    m_finished = true;
}

void MemoLines::compactIfWasteful()
{
    // Worked: with 1,000 live units, compaction waits until the buffer passes 6,096.
    if (m_text.size() <= 2 * m_liveChars + 4096) {
        return;
    }
    QString compact;
    compact.reserve(m_liveChars);
    for (std::size_t k = 0; k < m_bounds.size(); k += 2) {
        const qsizetype start = compact.size();
        compact += QStringView(m_text).sliced(m_bounds[k], m_bounds[k + 1] - m_bounds[k]);
        m_bounds[k] = start;
        m_bounds[k + 1] = compact.size();
    }
    m_text = std::move(compact);
}

QString MemoLines::text() const
{
    QString out;
    // m_bounds holds two entries per line, exactly the CR LF units appended, so the reserve is
    // exact.
    out.reserve(m_liveChars + qsizetype(m_bounds.size()));
    for (int i = 0; i < count(); ++i) {
        out += lineView(i);
        // Every line, the last included, ends with CR LF.
        out += QLatin1String("\r\n");
    }
    return out;
}

int MemoLines::indexOf(QStringView line) const
{
    for (int i = 0; i < count(); ++i) {
        if (lineView(i) == line) {
            return i;
        }
    }
    return -1;
}

QStringList MemoLines::toStringList() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i) {
        out.append(line(i));
    }
    return out;
}

void MemoLines::touched()
{
    if (m_changed) {
        m_changed();
    }
}

} // namespace qv
