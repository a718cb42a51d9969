#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

namespace qv
{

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
    // loaded file after file keeps one buffer. write must not throw.
    template<typename Write> void rewriteText(Write &&write)
    {
        write(m_text);
        splitLines();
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
