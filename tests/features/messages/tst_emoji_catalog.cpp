#include "features/messages/domain/emoji_catalog.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kSample = uR"(# group: Smileys & Emotion
# subgroup: face-smiling
1F600                                                  ; fully-qualified     # 😀 E1.0 grinning face
263A FE0F                                              ; fully-qualified     # ☺️ E0.6 smiling face
263A                                                   ; unqualified         # ☺ E0.6 smiling face
# group: People & Body
1F44D                                                  ; fully-qualified     # 👍 E0.6 thumbs up
1F44D 1F3FB                                            ; fully-qualified     # 👍🏻 E1.0 thumbs up: light skin tone
1F44D 1F3FC                                            ; fully-qualified     # 👍🏼 E1.0 thumbs up: medium-light skin tone
1F44D 1F3FD                                            ; fully-qualified     # 👍🏽 E1.0 thumbs up: medium skin tone
1F44D 1F3FE                                            ; fully-qualified     # 👍🏾 E1.0 thumbs up: medium-dark skin tone
1F44D 1F3FF                                            ; fully-qualified     # 👍🏿 E1.0 thumbs up: dark skin tone
1F9D1 1F3FB 200D 1F91D 200D 1F9D1 1F3FF                ; fully-qualified     # 🧑🏻‍🤝‍🧑🏿 E12.1 people holding hands: light skin tone, dark skin tone
# group: Component
1F3FB                                                  ; component           # 🏻 E1.0 light skin tone
)"_s;

QStringList emojiOf(const QVariantList &rows)
{
    QStringList list;
    for (const QVariant &row : rows)
        list << row.toMap().value(u"emoji"_s).toString();
    return list;
}
} // namespace

class EmojiCatalogTest : public QObject {
    Q_OBJECT

private slots:
    void parsesGroupsNamesAndTones()
    {
        const EmojiCatalog catalog = EmojiCatalog::parse(kSample);
        QCOMPARE(catalog.groups(), (QStringList{u"Smileys & Emotion"_s, u"People & Body"_s}));
        QCOMPARE(catalog.entries().size(), 3);
        QCOMPARE(catalog.entries().at(1).emoji, u"☺️"_s);
        QCOMPARE(catalog.entries().at(1).name, u"smiling face"_s);
        const auto *thumbs = catalog.find(u"👍"_s);
        QVERIFY(thumbs);
        QCOMPARE(thumbs->name, u"thumbs up"_s);
        QCOMPARE(thumbs->tones.size(), 5);
        QCOMPARE(thumbs->tones.at(4), u"👍🏿"_s);
    }

    void pickerShowsRecentGroupSearchAndTone()
    {
        const EmojiCatalog catalog = EmojiCatalog::parse(kSample);
        EmojiPickerModel picker(catalog);
        QCOMPARE(picker.categories().first(), u"Recent"_s);
        picker.setCategory(u"People & Body"_s);
        QCOMPARE(emojiOf(picker.emojis()), QStringList{u"👍"_s});
        picker.setSkinTone(2);
        QCOMPARE(emojiOf(picker.emojis()), QStringList{u"👍🏼"_s});
        picker.setQuery(u"FACE"_s);
        // Emoji without tone forms are shown as they are.
        QCOMPARE(emojiOf(picker.emojis()), (QStringList{u"😀"_s, u"☺️"_s}));
        picker.setQuery({});
        picker.setCategory(u"Recent"_s);
        picker.recordUse(u"😀"_s);
        picker.recordUse(u"👍🏼"_s);
        picker.recordUse(u"😀"_s);
        QCOMPARE(emojiOf(picker.emojis()).mid(0, 2), (QStringList{u"😀"_s, u"👍🏼"_s}));
    }

    void bundledListIsComplete()
    {
        const EmojiCatalog &catalog = EmojiCatalog::bundled();
        QVERIFY(catalog.entries().size() > 1500);
        QVERIFY(catalog.groups().contains(u"Flags"_s));
        QVERIFY(!catalog.groups().contains(u"Component"_s));
    }
};

QTEST_MAIN(EmojiCatalogTest)
#include "tst_emoji_catalog.moc"
