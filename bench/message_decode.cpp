/*
 * Builds one fixed page of 50 chat messages as compact JSON and times two loops over its bytes:
 * one parses it and reads the array's size, the other also turns each element into a Message. The
 * page is made once and shared, so both loops read identical input. The main function builds it
 * before the benchmarks start, a reporter keeps each benchmark's times while still printing the
 * usual table, and the closing line divides one by the other.
 */
#include "shared/models/message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Decoding one history page (50 messages, as the channel view fetches it) into Message records,
// beside the bare JSON parse of the same bytes, which is the floor no decoder can beat.
namespace {

// Prints two 64-bit draws in UUID layout, with the version digit 4 and the variant digit 8 fixed
// in the format. The masks and shifts cut each field to its width: a gives 32, 16 and 12 bits, b
// its top 12 and low 48. The widths in the format are only minimums, so an unmasked value would
// print extra digits.
QString uuid(QRandomGenerator &random)
{
    const quint64 a = random.generate64();
    const quint64 b = random.generate64();
    return QString::asprintf("%08llx-%04llx-4%03llx-8%03llx-%012llx", a >> 32, (a >> 16) & 0xffff, a & 0xfff,
                             b >> 52, b & 0xffffffffffffULL);
}

// Apart from ids and nonces, the content follows from index and quoted, so the mix of optional
// parts is fixed. A null quoted makes a plain message. The order of draws from random matters: one
// more or one fewer shifts all later ids.
QJsonObject messageJson(QRandomGenerator &random, int index, const QJsonObject *quoted)
{
    static const QStringList texts{
        u"gg, that last round was **insane**"_s,
        u"Anyone up for a 5-stack tonight? Queue opens at 21:00, bring your `autoexec.cfg`."_s,
        u"Fixed the flaky test:\n\n```cpp\nQTRY_VERIFY(spy.count() == 1);\n```\n\nturns out the signal was queued."_s,
        u"> the server is down again\n\nnope, just the *staging* one — see https://status.example.org"_s,
        u"- [x] map pool\n- [ ] scrim schedule\n- [ ] new crosshair codes"_s,
        u"lol"_s,
    };
    const QString authorId = u"user-"_s + QString::number(index % 7);
    // Messages are 37 seconds apart, and the replace widens milliseconds to six fractional digits:
    // index 1 turns 10:00:37.000Z into 10:00:37.000123Z. When edited_at or nonce has no value, the
    // key stays and holds JSON null.
    QJsonObject m{
        {u"id"_s, uuid(random)},
        {u"channel_id"_s, u"4a6f5c2e-8d1b-4f7e-9a3c-0b2d4e6f8a1c"_s},
        {u"author_id"_s, authorId},
        {u"content"_s, texts.at(index % texts.size())},
        {u"type"_s, quoted ? u"reply"_s : u"defaultMsg"_s},
        {u"pinned"_s, index % 17 == 0},
        {u"created_at"_s, QDateTime(QDate(2024, 3, 1), QTime(10, 0).addSecs(index * 37), Qt::UTC)
                              .toString(Qt::ISODateWithMs).replace(u"Z"_s, u"123Z"_s)},
        {u"edited_at"_s, index % 9 == 0 ? QJsonValue(u"2024-03-01T11:00:00.000000Z"_s) : QJsonValue()},
        {u"author_username"_s, u"player"_s + QString::number(index % 7)},
        {u"author_display_name"_s, u"Player "_s + QString::number(index % 7)},
        {u"author_avatar_url"_s, u"https://cdn.example.org/avatars/"_s + authorId + u".png"_s},
        {u"nonce"_s, index % 5 == 0 ? QJsonValue(uuid(random)) : QJsonValue()},
    };
    if (quoted) {
        m.insert(u"reply_to_id"_s, quoted->value(u"id"_s));
        m.insert(u"reply_to"_s, *quoted);
    }
    if (index % 3 == 0) {
        QJsonArray attachments;
        // Index 0 gets one attachment, index 3 two, index 6 one again.
        for (int a = 0; a < 1 + index % 2; ++a)
            attachments.append(QJsonObject{
                {u"id"_s, uuid(random)},
                {u"filename"_s, u"screenshot-"_s + QString::number(a) + u".png"_s},
                {u"content_type"_s, u"image/png"_s},
                {u"size_bytes"_s, 183000 + index * 1000},
                {u"url"_s, u"https://cdn.example.org/uploads/"_s + QString::number(index) + u".png"_s},
                {u"width"_s, 1920},
                {u"height"_s, 1080},
            });
        m.insert(u"attachments"_s, attachments);
    }
    if (index % 2 == 0) {
        static const QStringList emoji{u"👍"_s, u"🔥"_s, u"😂"_s};
        QJsonArray reactions;
        // At most three reactions, as many as emoji has entries, so at(r) stays in range. Reaction
        // r lists r + 2 users: index 2 gives three reactions with 2, 3 and 4 users.
        for (int r = 0; r < 1 + index % 3; ++r) {
            QJsonArray users;
            for (int u = 0; u <= r + 1; ++u)
                users.append(u"user-"_s + QString::number(u));
            reactions.append(QJsonObject{{u"emoji"_s, emoji.at(r)}, {u"count"_s, users.size()},
                                         {u"reacted"_s, r == 0}, {u"user_ids"_s, users}});
        }
        m.insert(u"reactions"_s, reactions);
    }
    if (index % 10 == 4)
        m.insert(u"metadata"_s, QJsonObject{{u"kind"_s, u"event"_s}, {u"event"_s, u"push"_s},
                                            {u"repo"_s, u"acme/site"_s}, {u"count"_s, 3}});
    return m;
}

QByteArray historyPage()
{
    QRandomGenerator random(42); // the same page in every run
    QJsonArray messages;
    QJsonObject previous;
    for (int i = 0; i < 50; ++i) {
        QJsonObject quoted;
        // Replies fall on 1, 5, 9 and so on up to 49, thirteen in all, each quoting the message
        // just before it.
        const bool replies = i % 4 == 1 && !previous.isEmpty();
        if (replies) {
            // The backend sends the quoted message without its own nested quote.
            quoted = previous;
            quoted.remove(u"reply_to"_s);
        }
        const QJsonObject m = messageJson(random, i, replies ? &quoted : nullptr);
        messages.append(m);
        previous = m;
    }
    return QJsonDocument(QJsonObject{{u"messages"_s, messages}, {u"has_more"_s, true}}).toJson(QJsonDocument::Compact);
}

const QByteArray &page()
{
    // Filled on the first call and reused afterwards, so the timed loops do not pay for building
    // the page.
    static const QByteArray bytes = historyPage();
    return bytes;
}

void BM_ParseOnly(benchmark::State &state)
{
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(page());
        // Uses the result, so the compiler cannot drop the work as dead code.
        benchmark::DoNotOptimize(document.object().value(u"messages"_s).toArray().size());
    }
    state.SetBytesProcessed(state.iterations() * page().size());
}

void BM_ParseAndDecode(benchmark::State &state)
{
    // The parse is repeated inside this loop, so its time is the floor plus the decoding. The
    // records are also destroyed within each iteration, which counts too.
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(page());
        const QJsonArray messages = document.object().value(u"messages"_s).toArray();
        QList<Message> records;
        records.reserve(messages.size());
        for (const QJsonValue m : messages)
            records.append(Message::fromJson(m.toObject()));
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(state.iterations() * page().size());
}

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndDecode)->Unit(benchmark::kMicrosecond);

// Remembers each benchmark's time per iteration so the ratio can be printed at the end. CPU time
// is the steadier figure on a shared machine; real time is printed beside it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour codes go out only to a terminal, so piped output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    std::map<std::string, std::pair<double, double>> times; // name -> (cpu, real)
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Aggregate rows, such as the mean over repetitions, are skipped. Each repetition
        // overwrites the entry, so the last one stays.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.run_name.function_name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // This first call to page() builds the JSON, ahead of any timing.
    std::printf("page: 50 messages, %lld bytes of JSON\n", static_cast<long long>(page().size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto floor = reporter.times.find("BM_ParseOnly");
    const auto decode = reporter.times.find("BM_ParseAndDecode");
    // A benchmark filter on the command line can leave out either entry; the ratio is then not
    // printed. With 400 us for the parse and 1000 us for both steps it prints 2.50.
    if (floor != reporter.times.end() && decode != reporter.times.end() && floor->second.first > 0
        && floor->second.second > 0)
        std::printf("parse+decode / parse: %.2f (cpu), %.2f (real)\n", decode->second.first / floor->second.first,
                    decode->second.second / floor->second.second);
    benchmark::Shutdown();
    return 0;
}
