#include "memolines.h"

namespace qv {

void MemoLines::clear()
{
    m_lines.clear();
    touched();
}

void MemoLines::add(const QString &line)
{
    m_lines.append(line);
    touched();
}

void MemoLines::setLine(int i, const QString &line)
{
    m_lines[i] = line;
    touched();
}

void MemoLines::insert(int i, const QString &line)
{
    m_lines.insert(i, line);
    touched();
}

void MemoLines::remove(int i)
{
    m_lines.removeAt(i);
    touched();
}

void MemoLines::setText(const QString &text)
{
    m_lines.clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            m_lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < n) {
        m_lines.append(text.mid(start));
    }
    touched();
}

QString MemoLines::text() const
{
    QString out;
    for (const auto &l : m_lines) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return out;
}

int MemoLines::indexOf(QStringView line) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] == line) {
            return i;
        }
    }
    return -1;
}

void MemoLines::touched()
{
    if (m_changed) {
        m_changed();
    }
}

} // namespace qv
