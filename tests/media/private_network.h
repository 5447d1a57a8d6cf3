#pragma once

// WebRTC tests run in a network namespace of their own that holds only loopback, so that no
// packet can leave for the machine's real network. The test executable starts itself again
// inside one; where namespaces are not permitted the tests skip and say why.

#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <unistd.h>

namespace testnet {

inline QString &unavailableReason()
{
    static QString reason;
    return reason;
}

// Call first in main(). Returns only in the namespace, or when it cannot be had.
inline void enterPrivateNetwork(int argc, char **argv)
{
    if (qgetenv("OSTREL_PRIVATE_NETWORK") == "1")
        return;
    if (std::system("unshare -n true >/dev/null 2>&1") != 0) {
        unavailableReason() = QStringLiteral("no private network namespace here (unshare -n is not permitted)");
        return;
    }
    setenv("OSTREL_PRIVATE_NETWORK", "1", 1);
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-n"), const_cast<char *>("--"),
                             const_cast<char *>("sh"), const_cast<char *>("-c"),
                             const_cast<char *>("ip link set lo up && exec \"$0\" \"$@\"")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    unavailableReason() = QStringLiteral("unshare could not be started");
}

} // namespace testnet

#define SKIP_WITHOUT_PRIVATE_NETWORK()                                                                       \
    do {                                                                                                     \
        if (!testnet::unavailableReason().isEmpty())                                                         \
            QSKIP(qPrintable(testnet::unavailableReason()));                                                \
    } while (false)
