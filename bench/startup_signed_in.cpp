#include "core/router/app_router.h"
#include "core/state/app_container.h"
#include "features/auth/domain/auth_provider.h"
#include "features/messages/domain/messages_provider.h"
#include "first_frame.h"
#include "host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <cstdio>
#include <cstdlib>

// A start with a stored session: the real host restores the sign-in from the keyring, opens the
// channel named by OSTREL_BENCH_CHANNEL as a returning user's last channel, and ends at the first
// frame that shows its loaded messages. With OSTREL_BENCH_LOGIN=<email> it instead signs in once
// with the demo password, which stores the session for the timed runs, and ends.
using namespace Qt::StringLiterals;

namespace {

void openWhenSignedIn(QQuickWindow *window, const QString &channelId)
{
    AppContainer &app = AppContainer::instance();
    AppRouter *router = app.router();
    auto open = [window, router, channelId, &app] {
        if (!router->isLoggedIn() || router->location().startsWith(u"/channel/"_s))
            return;
        router->go(u"/channel/"_s + channelId);
        MessagesNotifier *messages = app.messages(channelId);
        auto atData = [window, messages] {
            if (messages->status() != u"data"_s)
                return;
            // The rows are built in this turn of the event loop; the next swap shows them.
            exitAtFirstFrame(window, "ostrel_signed_in");
            window->update();
        };
        QObject::connect(messages, &MessagesNotifier::statusChanged, window, atData);
        atData();
    };
    QObject::connect(router, &AppRouter::loggedInChanged, window, open);
    open();
}

void signInOnce(const QString &email)
{
    auto *auth = AppContainer::instance().auth();
    [](AuthNotifier *auth, QString email) -> QCoro::Task<> {
        try {
            co_await auth->login(email, u"ostrel-demo"_s);
            std::printf("signed in\n");
            std::fflush(stdout);
            ::_exit(0);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "sign-in failed: %s\n", error.what());
            ::_exit(1);
        }
    }(auth, email);
}

} // namespace

int main(int argc, char **argv)
{
    const QString login = qEnvironmentVariable("OSTREL_BENCH_LOGIN");
    const QString channel = qEnvironmentVariable("OSTREL_BENCH_CHANNEL");
    if (login.isEmpty() && channel.isEmpty()) {
        std::fprintf(stderr, "set OSTREL_BENCH_LOGIN=<email> (once) or OSTREL_BENCH_CHANNEL=<channel id>\n");
        return 2;
    }
    return runOstrelHost(argc, argv, [login, channel](QQuickWindow *window) {
        if (!login.isEmpty())
            signInOnce(login);
        else
            openWhenSignedIn(window, channel);
    });
}
