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

// Brings loopback up, and gives a second copy of 127.0.0.1 to a veth pair: libwebrtc (inside the
// official SDKs) ignores loopback adapters, so it sees a non-loopback adapter with a loopback address.
inline const char *const kLoopbackWithVeth =
    "ip link set lo up && ip link add ostrel-v0 type veth peer name ostrel-v1 && "
    "ip addr add 127.0.0.1/32 dev ostrel-v0 && ip link set ostrel-v0 up && ip link set ostrel-v1 up";

// Call first in main(). Returns only in the namespace, or when it cannot be had. `setup` is the
// shell command that prepares the namespace's network.
inline void enterPrivateNetwork(int argc, char **argv, const char *setup = "ip link set lo up")
{
    if (qgetenv("OSTREL_PRIVATE_NETWORK") == "1")
        return;
    const QByteArray probe = "unshare -n -- sh -c '" + QByteArray(setup) + "' >/dev/null 2>&1";
    if (std::system(probe.constData()) != 0) {
        unavailableReason() = QStringLiteral("no private network namespace here (unshare -n is not permitted)");
        return;
    }
    setenv("OSTREL_PRIVATE_NETWORK", "1", 1);
    static QByteArray script = QByteArray(setup) + " && exec \"$0\" \"$@\"";
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-n"), const_cast<char *>("--"),
                             const_cast<char *>("sh"), const_cast<char *>("-c"), script.data()};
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
