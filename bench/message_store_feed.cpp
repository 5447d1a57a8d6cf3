/*
 * Times a message store taking in prebuilt frames against parsing the same frames alone, in three
 * rounds with a new store each. Frames go straight to the store's event handler, with a stub in
 * place of the backend, so the time added to the parse is the store's handling. Resident memory is
 * read on both sides of the feed while the store is alive.
 */
#include "core/platform/clock.h"
#include "features/messages/domain/messages_gateway.h"
#include "features/messages/domain/messages_provider.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

// 10,000 "new_message" frames into an open channel, against the bare JSON parse of the same frames;
// then the resident memory that 10,000 held messages cost.
namespace {

// Also the divisor in microsecondsPer and the row count that each round must reach.
constexpr int kFrames = 10'000;

// A backend that never answers: the store stays on its first page and only takes events.
class SilentGateway final : public MessagesGateway {
public:
    // The page is empty, so the rows counted later come from the frames alone.
    QCoro::Task<QJsonValue> get(QString, QVariantMap) override { co_return QJsonObject{{u"messages"_s, QJsonArray()}}; }
    QCoro::Task<QJsonValue> post(QString, QJsonValue) override { co_return QJsonValue(); }
    QCoro::Task<QJsonValue> patch(QString, QJsonValue) override { co_return QJsonValue(); }
    QCoro::Task<QJsonValue> remove(QString) override { co_return QJsonValue(); }
    void joinTopic(const QString &) override {}
    void leaveTopic(const QString &) override {}
    // Drops the handler and returns an unsubscribe that does nothing; events arrive only through
    // the direct handleEvent calls in main.
    std::function<void()> subscribe(const QString &, RealtimeManager::Handler) override { return [] {}; }
    void push(const QString &, const QString &, const QJsonObject &) override {}
};

// Ids run from 100000 to 109999, unique and equally long, so their text order matches their number
// order.
QList<QByteArray> frames()
{
    QList<QByteArray> list;
    for (int i = 0; i < kFrames; ++i) {
        const QJsonObject payload{
            {u"id"_s, QString::number(100000 + i)},
            {u"channel_id"_s, u"c1"_s},
            {u"author_id"_s, u"user-"_s + QString::number(i % 7)},
            {u"author_username"_s, u"player"_s + QString::number(i % 7)},
            {u"author_display_name"_s, u"Player "_s + QString::number(i % 7)},
            {u"content"_s, u"Anyone up for a 5-stack tonight? Queue opens at 21:00, message "_s + QString::number(i)},
            {u"type"_s, u"defaultMsg"_s},
            {u"attachments"_s, QJsonArray()},
            {u"reactions"_s, QJsonArray()},
            {u"pinned"_s, false},
            {u"created_at"_s, u"2026-01-01T10:00:00Z"_s},
        };
        // Phoenix v2 frame: [join_ref, ref, topic, event, payload].
        const QJsonArray frame{QJsonValue(), QJsonValue(), u"channel:c1"_s, u"new_message"_s, payload};
        list << QJsonDocument(frame).toJson(QJsonDocument::Compact);
    }
    return list;
}

// The file counts in pages, total size first, then resident. With 4096-byte pages, 1000 resident
// pages give 4000 KiB. A failed open or read gives 0.
long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The callable must handle all kFrames frames, since the total is divided by that count: 50 ms
// becomes 5 us per frame.
template <typename F>
double microsecondsPer(F &&run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count() / kFrames;
}

} // namespace

int main(int argc, char **argv)
{
    Clock::pinLocalZone(); // as the host does at start
    QCoreApplication app(argc, argv);
    const QList<QByteArray> input = frames();
    User me;
    me.id = u"u1"_s;
    me.username = u"me"_s;

    for (int round = 0; round < 3; ++round) {
        const double parse = microsecondsPer([&] {
            for (const QByteArray &frame : input) {
                const QJsonArray parsed = QJsonDocument::fromJson(frame).array();
                if (parsed.size() != 5)
                    std::abort();
            }
        });
        // Declared before the store, so it is destroyed after it.
        SilentGateway gateway;
        MessagesNotifier store(u"c1"_s, gateway, [&] { return std::optional<User>(me); });
        store.markActive(true); // on screen: a store in the background keeps only its newest page
        // Runs work already queued, before the memory baseline and the timed feed.
        QCoreApplication::processEvents();
        const long before = residentKiB();
        const double feed = microsecondsPer([&] {
            for (const QByteArray &frame : input) {
                const QJsonArray parsed = QJsonDocument::fromJson(frame).array();
                store.handleEvent(parsed.at(3).toString(), parsed.at(4).toObject());
            }
        });
        const long after = residentKiB();
        // With any other row count the figures would not describe 10,000 held messages, so the run
        // aborts.
        if (store.rowCount() != kFrames)
            std::abort();
        // A parse of 5 us and a feed of 12 us print a ratio of 2.40. The input frames were
        // allocated before the first memory reading, so they are not part of the growth.
        std::printf("round %d: parse only %.2f us/frame, parse + store %.2f us/frame (ratio %.2f); "
                    "resident +%ld KiB for %d held messages\n",
                    round + 1, parse, feed, feed / parse, after - before, kFrames);
    }
    return 0;
}
