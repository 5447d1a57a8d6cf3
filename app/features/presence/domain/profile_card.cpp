/*
 * Turns a person's profile, the friend lists and a server's member list into one flat map that a
 * card can draw, and keeps that map current. load() finds the module, connects the change signals
 * through _watch and starts the first request through retry. A finished request, a changed input
 * or a changed list then leads to _rebuild, which gathers all inputs afresh, passes them to
 * profileCardContent and emits changed. A generation number ties each request to the retry that
 * started it, so that only the latest one may write its result.
 */
#include "features/presence/domain/profile_card.h"

#include "core/network/api_client.h"
#include "core/network/friendly_errors.h"
#include "core/state/app_container.h"
#include "features/friends/domain/friends_module.h"
#include "features/members/domain/members_notifier.h"
#include "features/presence/domain/presence_module.h"
#include "features/servers/domain/server_session.h"
#include "shared/utils/initials.h"

#include <QLocale>
#include <QMetaProperty>

using namespace Qt::StringLiterals;

CardRole CardRole::fromVariant(const QVariant &role)
{
    // toMap gives an empty map for a gadget, which is the cue to read its properties through the
    // meta-object instead. Keys found in neither way end as empty text or false.
    QVariantMap map = role.toMap();
    if (map.isEmpty() && role.metaType().flags().testFlag(QMetaType::IsGadget)) {
        // A record handed over as it is: read its properties.
        const QMetaObject *meta = role.metaType().metaObject();
        for (int i = 0; meta && i < meta->propertyCount(); ++i)
            map.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).readOnGadget(role.constData()));
    }
    CardRole out;
    out.id = map.value(u"id"_s).toString();
    out.name = map.value(u"name"_s).toString();
    out.color = map.value(u"color"_s).toString();
    out.isDefault = map.value(u"isDefault"_s).toBool();
    return out;
}

namespace {

QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// With a member status of 2 and a profile status of 1 the result is 2. A member status outside 0
// to 3 is passed over for the profile's, and with neither the result is -1.
int cardPresence(const ProfileCardInputs &in)
{
    // The server's own view wins: it is the one the member list beside the card shows.
    if (in.member && in.member->status >= 0 && in.member->status <= 3)
        return in.member->status;
    return in.profile ? int(in.profile->status) : -1;
}

// Gives no role when the person is not listed, has no role id, has an id that is not among the
// given roles, or holds the default role.
std::optional<CardRole> shownRole(const ProfileCardInputs &in)
{
    if (!in.member || !in.member->roleId)
        return std::nullopt;
    for (const CardRole &role : in.roles)
        if (role.id == *in.member->roleId)
            return role.isDefault ? std::nullopt : std::optional<CardRole>(role);
    return std::nullopt;
}

} // namespace

QVariantMap profileCardContent(const ProfileCardInputs &in)
{
    const std::optional<UserProfile> &profile = in.profile;
    const bool isSelf = in.userId == in.friendship.ownUserId;
    QVariantMap card;
    // The caller's fallback name and avatar fill the card while the profile is loading, after a
    // failure, and when the profile leaves them empty.
    card[u"name"_s] = profile && !profile->displayName.isEmpty() ? profile->displayName : in.fallbackName;
    const QString username = profile ? profile->username : QString();
    card[u"username"_s] = username;
    card[u"avatarUrl"_s] = profile && profile->avatarUrl && !profile->avatarUrl->isEmpty() ? *profile->avatarUrl
                                                                                            : in.fallbackAvatarUrl;
    card[u"bannerUrl"_s] = profile && profile->bannerUrl ? *profile->bannerUrl : QString();
    card[u"bot"_s] = profile && profile->bot;
    card[u"statusText"_s] = profile ? trimmedOrEmpty(profile->statusText) : QString();
    card[u"presence"_s] = cardPresence(in);
    card[u"isSelf"_s] = isSelf;
    card[u"isBlocked"_s] = in.friendship.blockedIds.contains(in.userId);
    // The loader fills in only the id sets and the own id; the person's id and user name are added
    // here. Until the profile is there the user name is empty, so canAddFriend answers false.
    FriendshipFacts facts = in.friendship;
    facts.userId = in.userId;
    facts.username = username;
    card[u"canAddFriend"_s] = canAddFriend(facts);

    const std::optional<CardRole> role = shownRole(in);
    card[u"roleName"_s] = role ? role->name : QString();
    card[u"roleColor"_s] = role ? PersonRules().roleColor(role->color) : QVariant();
    const bool hasSince = profile && profile->createdAt && profile->createdAt->isValid();
    // Month names are English whatever the system language. The month is that of local time: 23:30
    // UTC on 31 January shows as February at UTC+2.
    card[u"since"_s] = hasSince ? QLocale(QLocale::English).toString(profile->createdAt->toLocalTime(), u"MMM yyyy"_s)
                                : QString();
    const QString bio = profile ? trimmedOrEmpty(profile->bio) : QString();
    card[u"bio"_s] = bio;

    // -1 means the row is hidden, which keeps it apart from a real count of 0.
    const bool showMutual = profile && !isSelf;
    card[u"mutualCount"_s] = showMutual ? profile->mutualServers : -1;
    QVariantList tiles;
    int more = 0;
    if (showMutual) {
        const MutualTiles split = mutualTiles(profile->mutualServerList, profile->mutualServers);
        for (const MutualServerInfo &server : split.shown)
            tiles << QVariantMap{{u"id"_s, server.id},
                                 {u"name"_s, server.name},
                                 {u"iconUrl"_s, server.iconUrl.value_or(QString())},
                                 {u"initials"_s, initialsOf(server.name)}};
        more = split.more;
    }
    card[u"mutualTiles"_s] = tiles;
    card[u"moreCount"_s] = more;
    // The Message row is there once the card is loaded, for anyone but oneself.
    card[u"messageLabel"_s] = profile && !isSelf ? (username.isEmpty() ? u"Message"_s : u"Message @"_s + username)
                                                 : QString();
    // One's own card has sections only with a bio, and before the profile is loaded there are
    // none.
    card[u"hasSections"_s] = !bio.isEmpty() || showMutual || (profile && !isSelf);
    return card;
}

ProfileCardLoader::ProfileCardLoader(QObject *parent)
    : QObject(parent)
{
}

// Disconnects while the members still exist; QObject's own cleanup runs only after they are
// destroyed, and a slot called in between would touch them.
ProfileCardLoader::~ProfileCardLoader()
{
    for (const auto &watch : std::as_const(m_watches))
        disconnect(watch);
}

void ProfileCardLoader::setModule(PresenceModule *module)
{
    m_module = module;
    if (m_started) {
        _watch();
        _rebuild();
    }
}

// An equal value changes nothing and emits nothing. Before load() a new value is only stored and
// announced, so the properties QML sets at creation do not each cause a rebuild. Afterwards _watch
// has to run too, because the server id decides which member list is listened to.
template <typename T>
void ProfileCardLoader::_setInput(T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    emit inputsChanged();
    if (m_started) {
        _watch();
        _rebuild();
    }
}

void ProfileCardLoader::setUserId(const QString &value) { _setInput(m_userId, value); }
void ProfileCardLoader::setFallbackName(const QString &value) { _setInput(m_fallbackName, value); }
void ProfileCardLoader::setFallbackAvatarUrl(const QString &value) { _setInput(m_fallbackAvatarUrl, value); }
void ProfileCardLoader::setServerId(const QString &value) { _setInput(m_serverId, value); }
void ProfileCardLoader::setRoles(const QVariantList &value) { _setInput(m_roles, value); }

void ProfileCardLoader::load()
{
    if (m_started)
        return;
    m_started = true;
    // A module given through setModule beforehand takes precedence over the container's.
    if (!m_module && AppContainer::exists())
        m_module = AppContainer::instance().presence();
    _watch();
    retry();
}

void ProfileCardLoader::retry()
{
    m_status = u"loading"_s;
    m_errorText.clear();
    // Publishes the loading state with the fallback values before the request starts. Raising the
    // generation then outdates a request still under way: after a retry from 1 to 2, the reply to
    // 1 is dropped.
    _rebuild();
    _fetch(++m_generation);
}

QCoro::Task<> ProfileCardLoader::_fetch(quint64 generation)
{
    // The loader may be destroyed while the coroutine waits. After co_await, members are therefore
    // reached only through this guarded pointer, once it has been tested.
    QPointer<ProfileCardLoader> self(this);
    if (!m_module)
        co_return;
    ApiClient &api = m_module->api();
    const QString path = u"/users/"_s + m_userId + u"/profile"_s;
    try {
        const ApiResponse response = co_await api.get(path);
        if (!self || self->m_generation != generation)
            co_return;
        self->m_profile = UserProfile::fromJson(response.data.toObject());
        self->m_status = u"data"_s;
    } catch (...) {
        // Errors of the request and of the parsing both end here. An outdated request must not put
        // its error over the state of a newer one, hence the same test as above.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_errorText = friendlyApiError(std::current_exception());
        self->m_status = u"error"_s;
    }
    self->_rebuild();
}

// Drops all connections and makes them anew, so calling it repeatedly never leaves a signal
// connected twice.
void ProfileCardLoader::_watch()
{
    for (const auto &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    if (!m_module)
        return;
    if (FriendsModule *friends = m_module->friends()) {
        // The connections below belong to the list objects of this moment, so when the providers
        // change they are fetched and connected again.
        m_watches << connect(friends, &FriendsModule::providersChanged, this, [this] {
            _watch();
            _rebuild();
        });
        // The casts to the common base give the three lists one type, which the loop needs.
        for (FetchedListHolder *list : {static_cast<FetchedListHolder *>(friends->friendsProvider()),
                                        static_cast<FetchedListHolder *>(friends->pendingRequestsProvider()),
                                        static_cast<FetchedListHolder *>(friends->blockedUsersProvider())})
            m_watches << connect(list, &FetchedListHolder::changed, this, &ProfileCardLoader::_rebuild);
    }
    if (ServerSession *servers = m_module->servers(); servers && !m_serverId.isEmpty()) {
        m_watches << connect(servers, &ServerSession::familiesReset, this, [this] {
            _watch();
            _rebuild();
        });
        m_watches << connect(servers->members(m_serverId), &MembersNotifier::changed, this, &ProfileCardLoader::_rebuild);
    }
}

void ProfileCardLoader::_rebuild()
{
    ProfileCardInputs in;
    in.userId = m_userId;
    in.fallbackName = m_fallbackName;
    in.fallbackAvatarUrl = m_fallbackAvatarUrl;
    // m_profile keeps the last loaded profile during a retry or after an error; the status test
    // keeps it off the card then.
    if (m_status == u"data"_s)
        in.profile = m_profile;
    for (const QVariant &role : std::as_const(m_roles))
        in.roles << CardRole::fromVariant(role);
    if (m_module) {
        in.friendship.ownUserId = m_module->ownUserId();
        if (FriendsModule *friends = m_module->friends()) {
            for (const FriendInfo &person : friends->friendsProvider()->friends())
                in.friendship.friendIds.insert(person.userId);
            for (const PendingRequest &request : friends->pendingRequestsProvider()->requests())
                in.friendship.pendingIds.insert(request.userId);
            for (const FriendInfo &person : friends->blockedUsersProvider()->blocked())
                in.friendship.blockedIds.insert(person.userId);
        }
        // Without a match the member stays unset: no role is shown and the presence comes from the
        // profile.
        if (ServerSession *servers = m_module->servers(); servers && !m_serverId.isEmpty())
            for (const ServerMemberInfo &member : servers->members(m_serverId)->members())
                if (member.userId == m_userId)
                    in.member = member;
    }
    // The signal also announces status and errorText, so callers set those before they rebuild.
    m_content = profileCardContent(in);
    emit changed();
}
