#pragma once

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads each file whole into buf with plain system calls: the floor that
// decoding the same files is measured against.
template<typename Paths> void readEachFile(const Paths &nativePaths, QByteArray &buf)
{
    for (const QByteArray &p : nativePaths) {
        const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {
        };
        ::fstat(fd, &st);
        buf.resize(qsizetype(st.st_size));
        const ssize_t n = ::read(fd, buf.data(), size_t(st.st_size));
        ::close(fd);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf.data());
    }
}
