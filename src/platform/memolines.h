#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace qv {

// The line buffer behind a memo: a list of lines that never wrap.
// Setting the whole text splits it at every CR LF, lone CR and lone LF; a text
// that ends with a line break has no empty line after it. add() appends.
class MemoLines
{
public:
    int count() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    QString line(int i) const { return m_lines.at(i); }
    QStringView lineView(int i) const { return m_lines.at(i); }

    void clear();
    void add(const QString &line);
    void setLine(int i, const QString &line);
    void insert(int i, const QString &line);
    void remove(int i);

    void setText(const QString &text);
    // The lines joined, each followed by CR LF (the memo's whole text).
    QString text() const;

    int indexOf(QStringView line) const;
    QStringList toStringList() const { return m_lines; }

    void setChangeHook(std::function<void()> hook) { m_changed = std::move(hook); }

private:
    void touched();

    QStringList m_lines;
    std::function<void()> m_changed;
};

} // namespace qv
