// The rows of the server rail and of the channel tree: a new list from the backend changes only the
// rows that differ, so views keep their delegates (hover, animations, folded categories).
#include "features/channels/domain/channel_tree_model.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/servers/domain/server_list_model.h"
#include "features/servers/domain/servers_notifier.h"
#include "server_rig.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A tree written as "k1:a,b|k2:c": categories by id, each with its channel ids; "a=Alpha" names a
// channel other than by its id.
QJsonObject treeJson(const QString &layout)
{
    // Empty parts are skipped at both levels, so an empty layout gives a tree without categories,
    // and "k1" or "k1:" gives a category without channels.
    QJsonArray categories;
    for (const QString &part : layout.split(u'|', Qt::SkipEmptyParts)) {
        const QString id = part.section(u':', 0, 0);
        QJsonArray channels;
        // Taking everything after the first colon leaves "a=Alpha,b" for "k1:a=Alpha,b", which
        // then splits into two channels: a named Alpha, and b named b.
        for (const QString &channel : part.section(u':', 1).split(u',', Qt::SkipEmptyParts)) {
            const QString channelId = channel.section(u'=', 0, 0);
            const QString name = channel.contains(u'=') ? channel.section(u'=', 1) : channelId;
            channels.append(QJsonObject{{u"id"_s, channelId}, {u"server_id"_s, u"s1"_s}, {u"name"_s, name},
                                        {u"type"_s, u"text"_s}, {u"created_at"_s, u"2025-01-02T03:04:05.000Z"_s}});
        }
        categories.append(QJsonObject{{u"id"_s, id}, {u"server_id"_s, u"s1"_s}, {u"name"_s, u"Category "_s + id},
                                      {u"channels"_s, channels}});
    }
    return QJsonObject{{u"categories"_s, categories}};
}
// The tree as response bytes, for tests where the notifier fetches it over HTTP. treeOf below
// skips the request but still runs the notifier's own decoder, so both paths start from the same
// JSON.
QByteArray treeAnswerOf(const QString &layout)
{
    return QJsonDocument(treeJson(layout)).toJson(QJsonDocument::Compact);
}
QList<ChannelCategory> treeOf(const QString &layout)
{
    return ChannelsNotifier::decodeTree(treeJson(layout));
}

// Flattens the visible rows to ids, in order: an unfolded "k1:a,b" reads as k1, a, b, and as k1
// alone once folded. Category and channel rows keep their ids under different roles, so the kind
// has to be read first.
QStringList keysOf(const QAbstractItemModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const bool category = index.data(ChannelTreeModel::KindRole).toString() == u"category"_s;
        keys << (category ? index.data(ChannelTreeModel::CategoryIdRole) : index.data(ChannelTreeModel::ChannelIdRole)).toString();
    }
    return keys;
}

// Counts what a model announces.
struct ModelLog {
    // The lambdas capture this log while their connections last as long as the model, so a log
    // must not be copied, and it must not be destroyed while the model can still change. Counting
    // starts at construction: create it after the initial fill.
    int resets = 0;
    int inserted = 0;
    int insertSignals = 0;
    int removed = 0;
    int moved = 0;
    int changed = 0;
    explicit ModelLog(QAbstractItemModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, &model, [this] { ++resets; });
        // Rows and announcements are counted apart: three rows inserted in one go add 3 to
        // inserted but 1 to insertSignals.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [this](const QModelIndex &, int first, int last) {
            inserted += last - first + 1;
            ++insertSignals;
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this](const QModelIndex &, int first, int last) { removed += last - first + 1; });
        // Moves and data changes are counted per signal, not per row, so a single signal covering
        // several rows still adds 1.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model, [this] { ++moved; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [this] { ++changed; });
    }
    // An insert signal covers at least one row, so insertSignals needs no check of its own.
    bool silent() const { return !resets && !inserted && !removed && !moved && !changed; }
};

// The rig looks up scripted answers by method and path. The id in the path must match the one the
// notifiers below are built with.
const QString kTreeKey = u"GET /api/servers/s1/channels"_s;

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only fills the table for its
// namesake, which then runs once per row, with a fresh model each time.
class TestNavigationModels : public QObject {
    Q_OBJECT

private slots:
    void channelEventKeepsRowsAndFolds()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        // The answer has to be in place before the notifier can ask for the tree.
        rig.answers[kTreeKey] = treeAnswerOf(u"k1:general,random|k2:lounge"_s);
        ChannelsNotifier notifier(u"s1"_s, *rig.api, rig.realtime.get(), nullptr, true);
        ChannelTreeModel model;
        // The tester checks the model's signals and indexes as it changes and turns an
        // inconsistency into a test failure, so wrong row arithmetic shows up even where the key
        // lists agree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSource(&notifier);
        QTRY_COMPARE(keysOf(model), (QStringList{u"k1"_s, u"general"_s, u"random"_s, u"k2"_s, u"lounge"_s}));

        // Folding k2 hides lounge and leaves k2 itself as the last row, row 3.
        model.toggle(u"k2"_s);
        QCOMPARE(keysOf(model), (QStringList{u"k1"_s, u"general"_s, u"random"_s, u"k2"_s}));
        // Persistent indexes follow their row through inserts and moves, but turn invalid when the
        // row is removed or the model is reset. That is how the checks further down tell a kept
        // row from one that was rebuilt with the same content.
        const QPersistentModelIndex general = model.index(1, 0);
        const QPersistentModelIndex folded = model.index(3, 0);
        QCOMPARE(folded.data(ChannelTreeModel::ExpandedRole).toBool(), false);

        // The backend announces a channel; the whole tree is fetched again.
        ModelLog log(model);
        // Replaced before the push, because the event only triggers a new fetch: with the old
        // answer still in place the tree would come back unchanged. Both categories gain a
        // channel, but only news falls in an unfolded one.
        rig.answers[kTreeKey] = treeAnswerOf(u"k1:general,random,news|k2:lounge,stage"_s);
        rig.push(u"server:s1"_s, u"channel_created"_s);
        QTRY_COMPARE(keysOf(model), (QStringList{u"k1"_s, u"general"_s, u"random"_s, u"news"_s, u"k2"_s}));
        QCOMPARE(log.resets, 0);
        // Only news is announced, at row 3, which pushes the folded k2 from row 3 to row 4. The
        // stage channel is known to the model but has no row yet.
        QCOMPARE(log.inserted, 1);
        QCOMPARE(log.removed, 0);
        QCOMPARE(log.moved, 0);
        QCOMPARE(log.changed, 0);
        // The rows that were there are the same rows.
        QVERIFY(general.isValid());
        QCOMPARE(general.row(), 1);
        QCOMPARE(general.data(ChannelTreeModel::ChannelIdRole).toString(), u"general"_s);
        QVERIFY(folded.isValid());
        QCOMPARE(folded.row(), 4);
        // Still folded: the new channel of the folded category is not shown either.
        QCOMPARE(folded.data(ChannelTreeModel::ExpandedRole).toBool(), false);
        QVERIFY(!model.isExpanded(u"k2"_s));

        // Unfolding brings lounge and stage in as one announcement, so the log holds two insert
        // signals: one for news, one for this pair.
        model.toggle(u"k2"_s);
        QCOMPARE(keysOf(model).mid(4), (QStringList{u"k2"_s, u"lounge"_s, u"stage"_s}));
        QCOMPARE(log.insertSignals, 2);
        QCOMPARE(log.resets, 0);
    }

    void newTreePublishesOnlyTheDifference_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        // The two numbers count visible rows, headers included: adding "k0:x,y" inserts three
        // rows, the category and its two channels.
        QTest::newRow("unchanged") << u"k1:a,b|k2:c"_s << u"k1:a,b|k2:c"_s << 0 << 0;
        QTest::newRow("channel added") << u"k1:a,b"_s << u"k1:a,b,c"_s << 1 << 0;
        QTest::newRow("channel removed") << u"k1:a,b,c"_s << u"k1:a,c"_s << 0 << 1;
        // The id stays the same, so the row must survive. The new name is caught by the row-by-row
        // name comparison in the test.
        QTest::newRow("channel renamed") << u"k1:a=Alpha,b"_s << u"k1:a=Beta,b"_s << 0 << 0;
        // Reordering must not be published as a removal plus an insertion, since that would cost
        // the views their delegates. The same holds for the next row, where b leaves k1 and ends
        // up behind c in k2.
        QTest::newRow("channels swapped") << u"k1:a,b,c"_s << u"k1:c,a,b"_s << 0 << 0;
        QTest::newRow("channel to another category") << u"k1:a,b|k2:c"_s << u"k1:a|k2:c,b"_s << 0 << 0;
        QTest::newRow("category added") << u"k1:a"_s << u"k0:x,y|k1:a"_s << 3 << 0;
        QTest::newRow("category removed") << u"k1:a|k2:b,c"_s << u"k1:a"_s << 0 << 3;
        // No id is shared, so both old rows go and two new ones come, still without a reset.
        QTest::newRow("everything new") << u"k1:a"_s << u"k2:b"_s << 2 << 2;
    }
    void newTreePublishesOnlyTheDifference()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        ChannelTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCategories(treeOf(before));
        // Attached after the first fill, so that only the step from before to after is counted.
        ModelLog log(model);
        model.setCategories(treeOf(after));

        // A model filled once with the final tree serves as the reference: however the update was
        // split into steps, the result must match a direct fill in both ids and names.
        ChannelTreeModel fresh;
        fresh.setCategories(treeOf(after));
        QCOMPARE(keysOf(model), keysOf(fresh));
        for (int row = 0; row < fresh.rowCount(); ++row)
            QCOMPARE(model.index(row, 0).data(ChannelTreeModel::NameRole), fresh.index(row, 0).data(ChannelTreeModel::NameRole));
        QCOMPARE(log.resets, 0);
        QCOMPARE(log.inserted, inserted);
        QCOMPARE(log.removed, removed);
        // An identical tree must not even cause a dataChanged.
        if (before == after)
            QVERIFY(log.silent());
    }

    void givenTreeInJsonForm()
    {
        ChannelTreeModel model;
        // The tree is passed as the bare list of categories, without the object around it.
        model.setTree(treeJson(u"k1:a,b"_s)[u"categories"_s].toArray().toVariantList());
        QCOMPARE(keysOf(model), (QStringList{u"k1"_s, u"a"_s, u"b"_s}));
        // A source, once set, wins over the given tree.
        ServerRig rig;
        rig.answers[kTreeKey] = treeAnswerOf(u"k9:z"_s);
        // Built without a realtime source this time, so the tree can only come from the notifier's
        // own fetch.
        ChannelsNotifier notifier(u"s1"_s, *rig.api, nullptr, nullptr, true);
        model.setSource(&notifier);
        QTRY_COMPARE(keysOf(model), (QStringList{u"k9"_s, u"z"_s}));
    }

    void serverRailKeepsItsRows()
    {
        ServerRig rig;
        const QByteArray two =
            R"({"servers":[{"id":"s1","name":"One","owner_id":"u1","created_at":"2025-01-02T03:04:05Z"},)"
            R"({"id":"s2","name":"Two","owner_id":"u1","created_at":"2025-01-02T03:04:05Z"}]})";
        rig.answers[u"GET /api/servers"_s] = two;
        rig.answers[u"POST /api/servers"_s] =
            R"({"server":{"id":"s3","name":"Three","owner_id":"u1","created_at":"2025-01-02T03:04:05Z"}})";
        ServersNotifier servers(*rig.api);
        ServerListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSource(&servers);
        servers.refresh();
        // The refresh has only been started: its answer arrives through the event loop, which
        // QTRY_COMPARE then runs until both rows are there.
        QCOMPARE(model.rowCount(), 0);
        QTRY_COMPARE(model.rowCount(), 2);
        const QPersistentModelIndex second = model.index(1, 0);

        ModelLog log(model);
        // The new server is added from the POST answer alone, at the end of the list, as row 2.
        // The list is not fetched for it.
        awaitTask(servers.createServer(u"Three"_s));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2, 0).data(ServerListModel::ServerIdRole).toString(), u"s3"_s);
        QCOMPARE(log.inserted, 1);

        // Fetched again after a rename: the list stays while the answer is awaited, one row changes.
        rig.answers.remove(u"GET /api/servers"_s);
        servers.refresh();
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(rig.waitForPending(1));
        // The answer is built from the first list, which never contained s3. One refresh therefore
        // has to do two things: rename s2 in place and drop the row of s3, which explains the one
        // removal and the one change below.
        rig.pending.takeFirst()->respond(200, QByteArray(two).replace("\"Two\"", "\"Deux\""));
        QTRY_COMPARE(second.data(ServerListModel::NameRole).toString(), u"Deux"_s);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(second.row(), 1);
        QCOMPARE(log.resets, 0);
        QCOMPARE(log.removed, 1);
        QCOMPARE(log.changed, 1);
    }
};

// The test class carries Q_OBJECT inside a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(TestNavigationModels)
#include "tst_navigation_models.moc"
