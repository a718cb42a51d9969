#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

// A property that failed: print what and where, then abort so libFuzzer keeps
// the input as a crash.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: property failed: %s\n%s", __FILE__, __LINE__, #cond,      \
                         fuzzcheck::context().constData());                                        \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// a == b, both shown when they differ. A function call, so temporaries that
// an argument refers to (string builders) live until the comparison is done.
#define FUZZ_CHECK_EQ(a, b) fuzzcheck::checkEqual((a), (b), #a, #b, __FILE__, __LINE__)

namespace fuzzcheck
{
// What a target wants shown beside a failed property (the input as it read it).
inline QByteArray &context()
{
    static QByteArray text;
    return text;
}

inline QByteArray show(const QString &s)
{
    return s.toUtf8().toPercentEncoding(" :=-()[];,.");
}
inline QByteArray show(const QByteArray &s)
{
    return s.toPercentEncoding(" :=-()[];,.");
}
template<typename T> QByteArray show(const T &v)
{
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        return QByteArray::number(static_cast<long long>(v));
    } else {
        return "?";
    }
}

template<typename A, typename B>
void checkEqual(const A &a, const B &b, const char *as, const char *bs, const char *file, int line)
{
    if (!(a == b)) {
        std::fprintf(stderr, "%s:%d: property failed: %s == %s\n  left:  %s\n  right: %s\n%s", file,
                     line, as, bs, show(a).constData(), show(b).constData(), context().constData());
        std::abort();
    }
}

} // namespace fuzzcheck
