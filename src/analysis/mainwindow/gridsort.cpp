#include "gridsort.h"

#include "platform/cpufeatures.h"
#include "platform/inttext.h"
#include "platform/stringgrid.h"

#include <QtGlobal>
#include <algorithm>
#include <numeric>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <utility>
#include <vector>

namespace qv
{

namespace
{

// A row during the sort: the rank of its value among the column's distinct
// values in the high half, its row number in the low half. Ranks keep the
// values' order, so comparing ranks is comparing values.
using RankedRow = quint64;
constexpr RankedRow kRowBits = 0xFFFFFFFFu;

// One pass of the exchange sort from position i: the row at i is held "in
// hand" and exchanged with every later row whose value is greater, so i ends
// with the first occurrence of the maximum and each displaced row lands where
// the next greater one stood. Written without branches: exchanges are frequent
// (the passes leave the rest ever closer to ascending order), so a branch
// would be mispredicted often.
inline void step(RankedRow &hand, RankedRow &x, RankedRow lowBits = kRowBits)
{
    // All ones when x holds a greater value (an equal one is not exchanged).
    const RankedRow swap = RankedRow(0) - RankedRow(x > (hand | lowBits));
    const RankedRow diff = (x ^ hand) & swap;
    hand ^= diff;
    x ^= diff;
}

void exchangePass(std::vector<RankedRow> &rows, size_t i, RankedRow lowBits)
{
    RankedRow hand = rows[i];
    for (size_t j = i + 1; j < rows.size(); ++j) {
        step(hand, rows[j], lowBits);
    }
    rows[i] = hand;
}

// Passes i .. i+Lanes-1 in one sweep: at every position the row goes through
// the passes in order, which is exactly what running them one after another
// does (pass k+1 sees position j only after pass k has). The hands are
// independent chains, so the processor overlaps them.
template<size_t Lanes> void fusedPasses(std::vector<RankedRow> &rows, size_t i)
{
    RankedRow hand[Lanes];
    RankedRow *p = rows.data();
    const size_t n = rows.size();
    // The triangle: pass i+l picks up position i+l after passes i..i+l-1 went by.
    for (size_t l = 0; l < Lanes; ++l) {
        RankedRow x = p[i + l];
        for (size_t k = 0; k < l; ++k) {
            step(hand[k], x);
        }
        hand[l] = x;
    }
    for (size_t j = i + Lanes; j < n; ++j) {
        RankedRow x = p[j];
#pragma GCC unroll 16
        for (size_t k = 0; k < Lanes; ++k) {
            step(hand[k], x);
        }
        p[j] = x;
    }
    for (size_t l = 0; l < Lanes; ++l) {
        p[i + l] = hand[l];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_SORT_AVX512 1

// 8 * Regs passes at once as a pipeline in the 64-bit lanes of Regs vector
// registers: lane l runs pass i+l and sees position p at step p+l, just after
// lane l-1 has passed it on. Within a pass the row that was picked up earlier
// wins a tie; that is encoded in a tag between rank and row (earlier position,
// larger tag), rewritten for the position each lane is at, so one unsigned
// minimum gives what the pass leaves at the position and one maximum the new
// hand. An empty lane holds 0, below every key, and passes 0 on unchanged.
constexpr int kTagShift = 21;
constexpr quint64 kField = (quint64(1) << kTagShift) - 1; // row, tag and rank widths

// GCC 12's AVX-512 headers start some results from a deliberately undefined
// register, which its own warnings then flag.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template<int Regs>
__attribute__((target("avx512f"))) void pipelinedPasses(quint64 *keys, size_t n, size_t i)
{
    constexpr size_t kLast = 8 * Regs - 1; // the last lane
    const __m512i tagMask = _mm512_set1_epi64(qint64(kField << kTagShift));
    const __m512i tagStep = _mm512_set1_epi64(qint64(quint64(1) << kTagShift));
    const __m512i laneIndex = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
    __m512i tags[Regs];
    __m512i hand[Regs];
    __m512i out[Regs];
    for (int r = 0; r < Regs; ++r) {
        // Lane l is at position s - l, whose tag is kField - (s - l).
        tags[r] = _mm512_slli_epi64(
            _mm512_add_epi64(_mm512_set1_epi64(qint64(kField - i + 8 * r)), laneIndex), kTagShift);
        hand[r] = _mm512_setzero_si512();
        out[r] = _mm512_setzero_si512();
    }
    for (size_t s = i; s < n + kLast; ++s) {
        const __m512i fresh = _mm512_set1_epi64(s < n ? qint64(keys[s]) : 0);
        // From the last register down, so each reads its neighbour's previous step.
        for (int r = Regs - 1; r >= 0; --r) {
            __m512i in = _mm512_alignr_epi64(out[r], r == 0 ? fresh : out[r - 1], 7);
            // Rewrite the tags of real rows only: 0 stays 0.
            const __mmask8 real = _mm512_test_epi64_mask(in, in);
            in = _mm512_mask_or_epi64(in, real, _mm512_andnot_si512(tagMask, in), tags[r]);
            out[r] = _mm512_min_epu64(in, hand[r]);
            hand[r] = _mm512_max_epu64(in, hand[r]);
            tags[r] = _mm512_sub_epi64(tags[r], tagStep);
        }
        if (s >= i + 8 * Regs + kLast) {
            const __m256i high = _mm512_extracti64x4_epi64(out[Regs - 1], 1);
            keys[s - kLast] = quint64(_mm256_extract_epi64(high, 3)) & ~(kField << kTagShift);
        }
    }
    alignas(64) quint64 hands[8 * Regs];
    for (int r = 0; r < Regs; ++r) {
        _mm512_store_si512(hands + 8 * r, hand[r]);
    }
    for (size_t l = 0; l < 8 * Regs; ++l) {
        keys[i + l] = hands[l] & ~(kField << kTagShift);
    }
}
#pragma GCC diagnostic pop
#endif

// Puts old row order[r] at row r for every r, by exchanges of whole rows.
void applyOrder(StringGrid &grid, const std::vector<int> &order)
{
    const size_t n = order.size();
    std::vector<int> at(n);  // original row now at position p
    std::vector<int> pos(n); // position of original row k
    std::iota(at.begin(), at.end(), 0);
    std::iota(pos.begin(), pos.end(), 0);
    for (size_t r = 0; r < n; ++r) {
        const int want = order[r];
        const int p = pos[size_t(want)];
        if (p == int(r)) {
            continue;
        }
        grid.exchangeRows(int(r), p);
        const int displaced = at[r];
        at[size_t(p)] = displaced;
        pos[size_t(displaced)] = p;
        at[r] = want;
        pos[size_t(want)] = int(r);
    }
}

void sortByColumn(StringGrid &grid, int col, bool allowVector)
{
    const int n = grid.rowCount();
    if (n < 3) {
        return;
    }
    if (col < 0 || col >= grid.colCount()) {
        // The sorted column's cells stay put while rows move; only the literal
        // form describes that.
        sortHHLiteral(grid, col);
        return;
    }
    std::vector<qint64> values(size_t(n), 0);
    for (int r = 1; r < n; ++r) {
        values[size_t(r)] = strToInt64Def(grid.cell(col, r));
    }
    std::vector<qint64> distinct(values.begin() + 1, values.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // Keys: rank in the high bits, row number in the low bits (the pipelined
    // form keeps a tag field between them).
    int rankShift = 32;
    RankedRow rowBits = kRowBits;
#ifdef QV_SORT_AVX512
    const bool pipelined = allowVector && cpu::avx512f() && size_t(n) < kField;
    if (pipelined) {
        rankShift = 2 * kTagShift;
        rowBits = (RankedRow(1) << rankShift) - 1;
    }
#endif
    std::vector<RankedRow> rows(size_t(n), 0);
    for (int r = 1; r < n; ++r) {
        const auto rank = std::lower_bound(distinct.begin(), distinct.end(), values[size_t(r)]) -
                          distinct.begin();
        rows[size_t(r)] = (RankedRow(rank) << rankShift) | RankedRow(r);
    }
    constexpr size_t kLanes = 8;
    size_t i = 1;
#ifdef QV_SORT_AVX512
    if (pipelined) {
        for (; i + 64 < size_t(n); i += 64) {
            pipelinedPasses<8>(rows.data(), size_t(n), i);
        }
        for (; i + 8 < size_t(n); i += 8) {
            pipelinedPasses<1>(rows.data(), size_t(n), i);
        }
    }
#endif
    for (; i + kLanes < size_t(n); i += kLanes) {
        fusedPasses<kLanes>(rows, i);
    }
    for (; i + 1 < size_t(n); ++i) {
        exchangePass(rows, i, rowBits);
    }
    std::vector<int> order(size_t(n), 0);
    for (size_t r = 1; r < size_t(n); ++r) {
        order[r] = int(rows[r] & rowBits);
    }
    applyOrder(grid, order);
}

} // namespace

void sortHH(StringGrid &grid, int col)
{
    sortByColumn(grid, col, true);
}

void sortHHPortable(StringGrid &grid, int col)
{
    sortByColumn(grid, col, false);
}

void sortHHLiteral(StringGrid &grid, int col)
{
    const int n = grid.rowCount();
    if (n < 3) {
        return;
    }
    for (int i = 1; i <= n - 2; ++i) {
        for (int j = i + 1; j <= n - 1; ++j) {
            const qint64 vi = strToInt64Def(grid.cell(col, i));
            const qint64 vj = strToInt64Def(grid.cell(col, j));
            if (vj > vi) {
                for (int c = 0; c < grid.colCount(); ++c) {
                    const QString t = grid.cell(c, i);
                    grid.setCell(c, i, grid.cell(c, j));
                    grid.setCell(c, j, t);
                }
            }
        }
    }
}

} // namespace qv
