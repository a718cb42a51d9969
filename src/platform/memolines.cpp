#include "memolines.h"

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qv {

void MemoLines::clear()
{
    m_text.clear();
    m_bounds.clear();
    m_liveChars = 0;
    touched();
}

std::pair<qsizetype, qsizetype> MemoLines::store(const QString &line)
{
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

void MemoLines::splitLines()
{
    m_bounds.clear();
    const auto *p = reinterpret_cast<const char16_t *>(m_text.constData());
    const qsizetype n = m_text.size();
    m_liveChars = 0;
    qsizetype start = 0;
    // A break at p; the LF of a CR LF is passed over through `start`.
    auto breakAt = [&](qsizetype at) {
        if (at < start) {
            return;
        }
        m_bounds.push_back(start);
        m_bounds.push_back(at);
        m_liveChars += at - start;
        start = at + 1 + (p[at] == u'\r' && at + 1 < n && p[at + 1] == u'\n');
    };
    qsizetype i = 0;
#ifdef __SSE2__
    // 64 units at a time. The LF of a CR LF is taken out of the mask, so each
    // bit left is one line break.
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    std::uint64_t crBefore = 0; // a CR in the last unit of the block before
    for (; i + 64 <= n; i += 64) {
        std::uint64_t crMask = 0;
        std::uint64_t lfMask = 0;
        for (int k = 0; k < 64; k += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + k + 8));
            const auto crBits = unsigned(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr))));
            const auto lfBits = unsigned(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
            crMask |= std::uint64_t(crBits) << k;
            lfMask |= std::uint64_t(lfBits) << k;
        }
        std::uint64_t breaks = crMask | (lfMask & ~((crMask << 1) | crBefore));
        crBefore = crMask >> 63;
        while (breaks != 0) {
            breakAt(i + __builtin_ctzll(breaks));
            breaks &= breaks - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == u'\r' || p[i] == u'\n') {
            breakAt(i);
        }
    }
    if (start < n) {
        m_bounds.push_back(start);
        m_bounds.push_back(n);
        m_liveChars += n - start;
    }
}

void MemoLines::compactIfWasteful()
{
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
    out.reserve(m_liveChars + qsizetype(m_bounds.size()));
    for (int i = 0; i < count(); ++i) {
        out += lineView(i);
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
