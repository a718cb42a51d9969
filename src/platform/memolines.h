#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv
{

// Line bounds built from the places where lines end, found by code that
// writes a text (so the text need not be scanned for breaks again). The rule
// is the memo's: a line ends at every CR LF, lone CR and lone LF; a break at
// the end of the text starts no further line. The writer records, in order,
// the place of every CR and of every LF not right after a CR, marking with
// kCrLf each CR that an LF follows (its line's break is two units).
class LineBounds
{
public:
    explicit LineBounds(std::vector<qsizetype> &bounds) : m_bounds(&bounds) {}

    // Room for the places in a text of n units, with 32 more that may be
    // written past the last one; null when n is beyond what 32-bit places
    // hold. Valid until the next call on this thread.
    static std::int32_t *ends(qsizetype n);
    static constexpr std::int32_t kCrLf = INT32_MIN;
    // Builds the bounds of a text of n units from the first count places in
    // ends; the text itself is not read.
    void finish(qsizetype n, const std::int32_t *ends, qsizetype count);
    // Whether finish() was called: the bounds are complete.
    bool finished() const { return m_finished; }
    // Units in lines (all but the breaks).
    qsizetype liveChars() const { return m_liveChars; }

private:
    std::vector<qsizetype> *m_bounds;
    qsizetype m_liveChars = 0;
    bool m_finished = false;
};

// The line buffer behind a memo: a list of lines that never wrap.
// Setting the whole text splits it at every CR LF, lone CR and lone LF; a text
// that ends with a line break has no empty line after it. add() appends.
//
// The text is kept whole, with the bounds of each line; a line's QString is
// made only when line() asks for it. A view from lineView() stays valid until
// the next change of the buffer.
class MemoLines
{
public:
    int count() const { return int(m_bounds.size() / 2); }
    bool isEmpty() const { return m_bounds.empty(); }

    QString line(int i) const { return lineView(i).toString(); }
    QStringView lineView(int i) const
    {
        const qsizetype start = m_bounds[std::size_t(i) * 2];
        return QStringView(m_text).sliced(start, m_bounds[std::size_t(i) * 2 + 1] - start);
    }

    void clear();
    void add(const QString &line);
    void setLine(int i, const QString &line);
    void insert(int i, const QString &line);
    void remove(int i);

    void setText(const QString &text);
    // Takes the text over without a copy.
    void setText(QString &&text);
    // Sets the text to what write(QString &) leaves in the string it is given,
    // which holds the current text: write may reuse its storage, so a memo
    // loaded file after file keeps one buffer. write must not throw. Given
    // write(QString &, LineBounds &), write may also find the line bounds as
    // it writes (and finish them); otherwise the text is scanned for them.
    template<typename Write> void rewriteText(Write &&write)
    {
        if constexpr (std::is_invocable_v<Write, QString &, LineBounds &>) {
            LineBounds lines(m_bounds);
            write(m_text, lines);
            if (lines.finished()) {
                m_liveChars = lines.liveChars();
            } else {
                splitLines();
            }
        } else {
            write(m_text);
            splitLines();
        }
        touched();
    }
    // The lines joined, each followed by CR LF (the memo's whole text).
    QString text() const;

    int indexOf(QStringView line) const;
    QStringList toStringList() const;

    void setChangeHook(std::function<void()> hook) { m_changed = std::move(hook); }

private:
    // Appends line to the store and returns its bounds.
    std::pair<qsizetype, qsizetype> store(const QString &line);
    void splitLines();
    void compactIfWasteful();
    void touched();

    // Lines are m_text[start, end) for the pairs (start, end) of m_bounds.
    // Replaced or removed lines leave their text behind until a compaction.
    QString m_text;
    std::vector<qsizetype> m_bounds;
    qsizetype m_liveChars = 0;
    std::function<void()> m_changed;
};

} // namespace qv
