#pragma once

#include <QFile>
#include <QQuickWindow>
#include <cstdio>
#include <unistd.h>

// Shared by both start-up benchmarks: at the window's first frame, print the resident memory and
// end the process, so that the time a whole-process timer measures is the time to the first frame.
inline long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

inline void exitAtFirstFrame(QQuickWindow *window, const char *label)
{
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [label] {
        std::printf("%s first_frame rss_kib=%ld\n", label, residentKiB());
        std::fflush(stdout);
        ::_exit(0);
    }, Qt::QueuedConnection);
}
