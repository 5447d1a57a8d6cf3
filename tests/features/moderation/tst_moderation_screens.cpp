// The roles dialog and the moderation flows of a member row, in the signed-in window against a
// scripted backend: what is selected, what is sent, and what the user is told.
#include "features/shell/signed_in_view.h"

#include <QJsonArray>

namespace {

const QByteArray kHistory = R"({"messages":[],"has_more":false})";
const QByteArray kMembers =
    R"({"members":[{"user_id":"u1","username":"ada","status":1},)"
    R"({"user_id":"u2","username":"bob","display_name":"Bob","status":1,"role_id":"r2"}]})";
const QByteArray kFlags =
    R"("permissions":[{"key":"administrator","label":"Administrator","value":8},{"key":"kick_members","label":"Kick members","value":16}])";
const QByteArray kRoles = R"({"server_id":"s1","roles":[)"
                          R"({"id":"r1","name":"Helpers","permissions":16,"position":1},)"
                          R"({"id":"r2","name":"Mods","permissions":8,"position":5},)"
                          R"({"id":"r3","name":"Crew","color":"#80FF0000","permissions":0,"position":3},)"
                          R"({"id":"r0","name":"everyone","permissions":0,"position":0,"is_default":true}],)"
                          + kFlags + "}";
const QByteArray kRolesAfterDelete = R"({"server_id":"s1","roles":[)"
                                     R"({"id":"r1","name":"Helpers","permissions":16,"position":1},)"
                                     R"({"id":"r3","name":"Crew","permissions":0,"position":3}],)"
                                     + kFlags + "}";

QVariant prop(QObject *object, const char *name)
{
    return object ? object->property(name) : QVariant();
}

// The check and enabled state of a permission row: "C" checked, "U" unchecked, lower case when locked.
QString rowState(const SignedInView &v, const QString &key)
{
    QQuickItem *row = v.find(u"permissionRow-"_s + key);
    if (!row)
        return u"?"_s;
    const QVariantMap state = row->property("row").toMap();
    const bool checked = state.value(u"checked"_s).toBool();
    const bool enabled = state.value(u"enabled"_s).toBool();
    return checked ? (enabled ? u"C"_s : u"c"_s) : (enabled ? u"U"_s : u"u"_s);
}

QStringList roleRowOrder(const SignedInView &v)
{
    QList<QQuickItem *> rows;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName().startsWith(u"roleRow-"_s) && item->isVisible())
            rows << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(v.window.contentItem());
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    QStringList ids;
    for (QQuickItem *row : rows)
        ids << row->objectName().mid(8);
    return ids;
}

void typeInto(SignedInView &v, const QString &name, const QString &text)
{
    QObject *field = v.find<QObject>(name);
    QVERIFY(field);
    QObject *input = field->property("input").value<QObject *>();
    QVERIFY(input);
    input->setProperty("text", text);
}

// A dialog by name: the popup itself, not an item drawn for it.
QObject *dialogNamed(const QObject *scope, const QString &name)
{
    for (QObject *object : scope->findChildren<QObject *>(name))
        if (object->metaObject()->indexOfProperty("title") >= 0)
            return object;
    return nullptr;
}

QJsonObject bodyOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

class TestModerationScreens : public QObject {
    Q_OBJECT

    static bool openRoles(SignedInView &v)
    {
        v.answers.insert(u"GET /api/servers/s1/roles"_s, {200, kRoles});
        if (!v.openServer())
            return false;
        QObject *dialog = dialogNamed(v.root.get(), u"rolesDialog"_s);
        if (!dialog)
            return false;
        QMetaObject::invokeMethod(dialog, "open");
        return QTest::qWaitFor([&] { return v.find(u"roleRow-r2"_s) && v.text(u"roleNameField"_s) == u"Mods"_s; });
    }

private slots:
    void rolesDialogEditsTheSelectedRole()
    {
        SignedInView v;
        QVERIFY(openRoles(v));
        // Highest position first; the first one is selected once the list is there.
        QCOMPARE(roleRowOrder(v), (QStringList{u"r2"_s, u"r3"_s, u"r1"_s, u"r0"_s}));
        QObject *dialog = dialogNamed(v.root.get(), u"rolesDialog"_s);
        QCOMPARE(prop(dialog, "selectedId").toString(), u"r2"_s);

        // Mods hold administrator (8): every row checked, the others locked, the warning shown.
        QCOMPARE(rowState(v, u"administrator"_s) + rowState(v, u"kick_members"_s), u"Cc"_s);
        QVERIFY(v.find(u"administratorWarning"_s)->isVisible());
        QQuickItem *save = v.find(u"saveRoleButton"_s);
        QCOMPARE(prop(save, "text").toString(), u"Save changes"_s);
        QVERIFY(!save->isEnabled());

        // Unchecking administrator clears its bit only; the other row is free again and unchecked.
        QMetaObject::invokeMethod(v.find(u"permissionRow-administrator"_s), "toggled", Q_ARG(bool, false));
        QTRY_COMPARE(prop(dialog, "mask").toDouble(), 0.0);
        QCOMPARE(rowState(v, u"administrator"_s) + rowState(v, u"kick_members"_s), u"UU"_s);
        QVERIFY(!v.find(u"administratorWarning"_s)->isVisible());
        QVERIFY(save->isEnabled());
        QMetaObject::invokeMethod(v.find(u"permissionRow-kick_members"_s), "toggled", Q_ARG(bool, true));
        QTRY_COMPARE(prop(dialog, "mask").toDouble(), 16.0);

        // Choosing another role drops those edits.
        QMetaObject::invokeMethod(v.find<QObject>(u"roleList"_s), "selected", Q_ARG(QString, u"r1"_s));
        QTRY_COMPARE(v.text(u"roleNameField"_s), u"Helpers"_s);
        QCOMPARE(prop(dialog, "mask").toDouble(), 16.0);
        QCOMPARE(rowState(v, u"administrator"_s) + rowState(v, u"kick_members"_s), u"UC"_s);
        QVERIFY(!save->isEnabled());
        // The default role cannot be deleted.
        QVERIFY(v.find(u"deleteRoleButton"_s)->isVisible());
        QMetaObject::invokeMethod(v.find<QObject>(u"roleList"_s), "selected", Q_ARG(QString, u"r0"_s));
        QTRY_COMPARE(v.text(u"roleNameField"_s), u"everyone"_s);
        QVERIFY(!v.find(u"deleteRoleButton"_s)->isVisible());
        QMetaObject::invokeMethod(v.find<QObject>(u"roleList"_s), "selected", Q_ARG(QString, u"r1"_s));
        QTRY_COMPARE(v.text(u"roleNameField"_s), u"Helpers"_s);

        // A blank name is refused before anything is sent.
        QSignalSpy toasts(v.overlay, &OverlayHost::toastRequested);
        typeInto(v, u"roleNameField"_s, u"   "_s);
        QTRY_VERIFY(save->isEnabled());
        QMetaObject::invokeMethod(dialog, "save");
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), u"A role needs a name"_s);
        QCOMPARE(v.requests(u"PATCH"_s, u"/api/roles/r1"_s), 0);

        // Saving sends the trimmed name and the working mask, and says so.
        v.answers.insert(u"PATCH /api/roles/r1"_s, {200, R"({"role":{}})"});
        typeInto(v, u"roleNameField"_s, u" Helpers+ "_s);
        QMetaObject::invokeMethod(v.find(u"permissionRow-administrator"_s), "toggled", Q_ARG(bool, true));
        QTRY_COMPARE(prop(dialog, "mask").toDouble(), 24.0);
        QMetaObject::invokeMethod(dialog, "save");
        QTRY_COMPARE(toasts.size(), 2);
        QCOMPARE(toasts.last().first().toString(), u"Saved Helpers+"_s);
        QCOMPARE(bodyOf(v.lastBody(u"PATCH"_s, u"/api/roles/r1"_s)),
                 (QJsonObject{{u"name"_s, u"Helpers+"_s}, {u"permissions"_s, 24}}));
        QCOMPARE(prop(save, "text").toString(), u"Save changes"_s);
    }

    void deletingTheSelectedRoleSelectsTheFirst()
    {
        SignedInView v;
        QVERIFY(openRoles(v));
        QObject *dialog = dialogNamed(v.root.get(), u"rolesDialog"_s);
        QMetaObject::invokeMethod(v.find<QObject>(u"roleList"_s), "selected", Q_ARG(QString, u"r3"_s));
        QTRY_COMPARE(v.text(u"roleNameField"_s), u"Crew"_s);

        // Declining the question sends nothing.
        QStringList asked;
        v.answerNextConfirmation(false, &asked);
        QMetaObject::invokeMethod(dialog, "remove");
        QTRY_COMPARE(asked, (QStringList{u"Delete Crew?"_s, u"Members with this role fall back to the default role."_s,
                                         u"Delete"_s}));
        QTest::qWait(50);
        QCOMPARE(v.requests(u"DELETE"_s, u"/api/roles/r3"_s), 0);

        v.answers.insert(u"DELETE /api/roles/r2"_s, {200, R"({"ok":true})"});
        QMetaObject::invokeMethod(v.find<QObject>(u"roleList"_s), "selected", Q_ARG(QString, u"r2"_s));
        QTRY_COMPARE(v.text(u"roleNameField"_s), u"Mods"_s);
        v.answers.insert(u"GET /api/servers/s1/roles"_s, {200, kRolesAfterDelete});
        v.answerNextConfirmation(true, &asked);
        QMetaObject::invokeMethod(dialog, "remove");
        QTRY_COMPARE(v.requests(u"DELETE"_s, u"/api/roles/r2"_s), 1);
        // The list came back without it: the first role of the new list is shown.
        QTRY_COMPARE(prop(dialog, "selectedId").toString(), u"r3"_s);
        QTRY_COMPARE(v.text(u"roleNameField"_s), u"Crew"_s);
        QCOMPARE(roleRowOrder(v), (QStringList{u"r3"_s, u"r1"_s}));
    }

    void memberRowModeration()
    {
        SignedInView v;
        v.answers.insert(u"GET /api/channels/c1/messages"_s, {200, kHistory});
        v.answers.insert(u"GET /api/servers/s1/members"_s, {200, kMembers});
        v.answers.insert(u"GET /api/servers/s1/roles"_s, {200, kRoles});
        QVERIFY(v.openServer());
        v.router()->go(u"/channel/c1"_s);
        QTRY_VERIFY(v.find(u"memberTile-u2"_s));
        // The signed-in user is offered nothing on their own row.
        QQuickItem *own = v.find(u"memberTile-u1"_s);
        QQuickItem *bobs = v.find(u"memberTile-u2"_s);
        auto actionsOf = [](QQuickItem *tile) -> QQuickItem * {
            for (QQuickItem *child : tile->childItems())
                if (child->objectName() == u"memberActions"_s)
                    return child;
            return nullptr;
        };
        QVERIFY(actionsOf(own) && !actionsOf(own)->isVisible());
        QVERIFY(actionsOf(bobs) && actionsOf(bobs)->isVisible());

        QObject *moderation = v.find<QObject>(u"moderationActions"_s);
        QVERIFY(moderation);
        const QVariant member = bobs->property("member");
        QSignalSpy toasts(v.overlay, &OverlayHost::toastRequested);

        // Kick refused with 403: the permission wording for "kick".
        v.answers.insert(u"DELETE /api/servers/s1/members/u2"_s, {403, "{\"error\":\"You don't have permission to kick members\"}"});
        QStringList asked;
        v.answerNextConfirmation(true, &asked);
        QMetaObject::invokeMethod(moderation, "kick", Q_ARG(QVariant, u"s1"_s), Q_ARG(QVariant, member));
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(asked, (QStringList{u"Kick member?"_s, u"Bob can rejoin with a new invite."_s, u"Kick"_s}));
        QCOMPARE(toasts.last().first().toString(), u"You don't have permission to kick members"_s);

        // The role picker: Cancel sends nothing; "Default" sends a null role.
        QMetaObject::invokeMethod(moderation, "changeRole", Q_ARG(QVariant, u"s1"_s), Q_ARG(QVariant, member));
        QTRY_VERIFY(v.find(u"roleChoice-default"_s) && v.find(u"roleChoice-r2"_s));
        QObject *picker = dialogNamed(moderation, u"rolePickerDialog"_s);
        QVERIFY(picker);
        QCOMPARE(prop(picker, "title").toString(), u"Role for Bob"_s);
        QMetaObject::invokeMethod(picker, "close");
        QTest::qWait(50);
        QCOMPARE(v.requests(u"PATCH"_s, u"/api/servers/s1/members/u2"_s), 0);
        // Choosing the current role again does nothing either.
        QMetaObject::invokeMethod(moderation, "changeRole", Q_ARG(QVariant, u"s1"_s), Q_ARG(QVariant, member));
        QTRY_VERIFY(prop(picker, "opened").toBool());
        QMetaObject::invokeMethod(picker, "choose", Q_ARG(QVariant, u"r2"_s));
        QTest::qWait(50);
        QCOMPARE(v.requests(u"PATCH"_s, u"/api/servers/s1/members/u2"_s), 0);

        v.answers.insert(u"PATCH /api/servers/s1/members/u2"_s, {200, R"({"member":{}})"});
        const int memberLoads = v.requests(u"GET"_s, u"/api/servers/s1/members"_s);
        QMetaObject::invokeMethod(moderation, "changeRole", Q_ARG(QVariant, u"s1"_s), Q_ARG(QVariant, member));
        QTRY_VERIFY(prop(picker, "opened").toBool());
        QMetaObject::invokeMethod(picker, "choose", Q_ARG(QVariant, QString()));
        QTRY_COMPARE(toasts.size(), 2);
        QCOMPARE(toasts.last().first().toString(), u"Updated Bob"_s);
        const QJsonObject sent = bodyOf(v.lastBody(u"PATCH"_s, u"/api/servers/s1/members/u2"_s));
        QVERIFY(sent.contains(u"role_id"_s));
        QVERIFY(sent.value(u"role_id"_s).isNull());
        QTRY_VERIFY(v.requests(u"GET"_s, u"/api/servers/s1/members"_s) > memberLoads);

        // A ban sends the trimmed reason; a blank one is sent as null.
        v.answers.insert(u"POST /api/servers/s1/bans"_s, {201, R"({"ban":{}})"});
        QMetaObject::invokeMethod(moderation, "ban", Q_ARG(QVariant, u"s1"_s), Q_ARG(QVariant, member));
        QObject *ban = dialogNamed(moderation, u"banDialog"_s);
        QVERIFY(ban);
        QTRY_VERIFY(prop(ban, "opened").toBool());
        QCOMPARE(prop(ban, "title").toString(), u"Ban member?"_s);
        typeInto(v, u"banReason"_s, u"  spam  "_s);
        QMetaObject::invokeMethod(ban, "confirm");
        QTRY_COMPARE(toasts.size(), 3);
        QCOMPARE(toasts.last().first().toString(), u"Banned Bob"_s);
        QCOMPARE(bodyOf(v.lastBody(u"POST"_s, u"/api/servers/s1/bans"_s)),
                 (QJsonObject{{u"user_id"_s, u"u2"_s}, {u"reason"_s, u"spam"_s}}));
        QTRY_VERIFY(!prop(ban, "visible").toBool());
        QMetaObject::invokeMethod(moderation, "ban", Q_ARG(QVariant, u"s1"_s), Q_ARG(QVariant, member));
        QTRY_VERIFY(prop(ban, "opened").toBool());
        QCOMPARE(v.text(u"banReason"_s), QString());
        QMetaObject::invokeMethod(ban, "confirm");
        QTRY_COMPARE(toasts.size(), 4);
        QVERIFY(bodyOf(v.lastBody(u"POST"_s, u"/api/servers/s1/bans"_s)).value(u"reason"_s).isNull());

        // A ban answered 404: the member is gone already.
        v.answers.insert(u"POST /api/servers/s1/bans"_s, {404, R"({"error":"Member not found"})"});
        QMetaObject::invokeMethod(moderation, "ban", Q_ARG(QVariant, u"s1"_s), Q_ARG(QVariant, member));
        QTRY_VERIFY(prop(ban, "opened").toBool());
        QMetaObject::invokeMethod(ban, "confirm");
        QTRY_COMPARE(toasts.size(), 5);
        QCOMPARE(toasts.last().first().toString(), u"That member is no longer in this server"_s);
    }
};

QTEST_MAIN(TestModerationScreens)
#include "tst_moderation_screens.moc"
