/*
 * Holds the text of the message box and turns it into a plain message, a saved edit, a slash
 * command, an AI question or a dev agent request. Text arrives from the field through `textEdited`
 * or from the composer itself through `_setText`; a change on either path ends in
 * `_onTextChanged`, which updates the draft, the command menu and the typing notice. `send` picks
 * a handler from the plan, which delivers the text to the store and then, for commands, calls the
 * gateway. Those calls are coroutines and check that the composer still exists before touching it
 * again.
 */
#include "features/messages/domain/message_composer.h"

#include "core/network/friendly_errors.h"
#include "core/network/upload_service.h"
#include "core/settings/prefs_controller.h"
#include "core/state/app_container.h"
#include "features/messages/domain/composer_gateway.h"
#include "features/messages/domain/messages_provider.h"
#include "shared/widgets/app_toast.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;
using ComposerRules::SendPlan;

namespace {

const Pref kEnterSends{u"messages.enter_sends"_s, true};
constexpr std::chrono::milliseconds kTypingInterval{2000};

QJsonObject commandBody(const SendPlan &plan, const QString &channelId)
{
    return {{u"command"_s, plan.command}, {u"args"_s, QJsonArray::fromStringList(plan.args)}, {u"channel_id"_s, channelId}};
}

QJsonObject aiBody(const QString &prompt, const QString &channelId)
{
    return {{u"prompt"_s, prompt}, {u"channel_id"_s, channelId}};
}

QString localPathOf(const QVariant &file)
{
    const QUrl url = file.toUrl();
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    return file.toString();
}

} // namespace

MessageComposer::MessageComposer(QObject *parent)
    : MessageComposer(std::make_shared<LiveComposerGateway>(AppContainer::instance().apiClient(),
                                                            AppContainer::instance().uploadService()),
                      Clock::system(), [] { return AppContainer::instance().prefs().get(kEnterSends).toBool(); },
                      parent)
{
}

MessageComposer::MessageComposer(std::shared_ptr<ComposerGateway> gateway, Clock &clock,
                                 std::function<bool()> enterSendsPref, QObject *parent)
    : QObject(parent)
    , m_gateway(std::move(gateway))
    , m_clock(clock)
    , m_enterSendsPref(std::move(enterSendsPref))
{
}

MessageComposer::~MessageComposer() = default;

// Changes only the channel named in later requests; the field's text follows the store, not this
// id.
void MessageComposer::setChannelId(const QString &id)
{
    if (id == m_channelId)
        return;
    m_channelId = id;
    emit channelIdChanged();
}

void MessageComposer::setServerId(const QString &id)
{
    if (id == m_serverId)
        return;
    m_serverId = id;
    emit serverIdChanged();
}

void MessageComposer::setStore(MessagesNotifier *store)
{
    if (store == m_store)
        return;
    // The old store must stop driving the field. On the first call the connection is empty and
    // disconnecting it does nothing.
    QObject::disconnect(m_editWatch);
    // Set before the text is loaded, because `_onTextChanged` writes the draft into `m_store`:
    // with the old pointer still there, this channel's text would overwrite the other channel's
    // draft.
    m_store = store;
    if (store) {
        m_editWatch = connect(store, &MessagesNotifier::editTargetChanged, this, &MessageComposer::_onEditTargetChanged);
        // The channel's own text comes back: the message being edited, else the unsent draft.
        const auto &editing = store->editTarget();
        _setText(editing ? editing->content : store->draft(), -1, false);
    }
    emit storeChanged();
}

void MessageComposer::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    emit draggingChanged();
}

QVariantList MessageComposer::commands() const
{
    QVariantList rows;
    for (const auto &command : m_commands)
        rows.append(QVariantMap{{u"name"_s, command.name}, {u"description"_s, command.description},
                                {u"composer"_s, QVariant::fromValue(const_cast<MessageComposer *>(this))}});
    return rows;
}

void MessageComposer::textEdited(const QString &text)
{
    // When the field reports back a text the composer has just set, it ends here and does not
    // count as typing.
    if (text == m_text)
        return;
    if (text.size() > ComposerRules::kMaxMessageLength) {
        // The field refuses the change; it shows the text as it was.
        emit textReplaced(int(m_text.size()));
        return;
    }
    m_text = text;
    emit textChanged();
    _onTextChanged();
}

void MessageComposer::_setText(const QString &text, int caret, bool typed)
{
    const bool changed = text != m_text;
    m_text = text;
    if (changed)
        emit textChanged();
    // Sent even when the text is the same, since the caret may still have to move, and only after
    // `m_text` is updated, so the field reads the new text. A negative caret means the end.
    emit textReplaced(caret < 0 ? int(text.size()) : caret);
    if (changed)
        _onTextChanged(typed);
}

void MessageComposer::_onTextChanged(bool typed)
{
    // The draft is the unsent new message; the text of an edit is not one.
    if (m_store && !m_store->editTarget())
        m_store->setDraft(m_text);
    const auto matching = ComposerRules::commandsMatching(m_text);
    // Rows are compared by name, so keystrokes that leave the same matches do not rebuild the
    // menu. The size test must come first: std::equal reads as many entries from `m_commands` as
    // `matching` holds.
    const bool menuChanged = matching.size() != m_commands.size()
                             || !std::equal(matching.cbegin(), matching.cend(), m_commands.cbegin(),
                                            [](const auto &a, const auto &b) { return a.name == b.name; });
    m_commands = matching;
    if (menuChanged)
        emit commandsChanged();
    // Blank text ends the typing period, so the next typed text sends a notice at once instead of
    // waiting out the interval.
    if (m_text.trimmed().isEmpty()) {
        m_typingTimer.reset();
        return;
    }
    // A pending timer marks that a notice was sent. With typing at 0, 500 and 2100 ms, notices go
    // out at 0 and 2100.
    if (typed && !m_typingTimer) {
        if (m_store)
            m_store->sendTyping();
        m_typingTimer = m_clock.schedule(kTypingInterval, false, [this] { m_typingTimer.reset(); });
    }
}

// The key is consumed even when `send` finds nothing to send, so a sending Enter on an empty field
// adds no line.
bool MessageComposer::handleEnter(bool shift, bool controlOrCommand)
{
    if (!ComposerRules::enterSends(m_enterSendsPref(), shift, controlOrCommand))
        return false;
    send();
    return true;
}

// The text stays, and its next change computes the matches again, so the menu can come back.
bool MessageComposer::handleEscape()
{
    if (m_commands.isEmpty())
        return false;
    m_commands.clear();
    emit commandsChanged();
    return true;
}

void MessageComposer::send()
{
    const SendPlan plan = ComposerRules::planSend(m_text);
    if (plan.kind == SendPlan::Kind::nothing)
        return;
    // Closed before the plan is carried out, because a slash command refused outside a server
    // leaves its text in the field and would leave the menu open with it.
    if (!m_commands.isEmpty()) {
        m_commands.clear();
        emit commandsChanged();
    }
    switch (plan.kind) {
    case SendPlan::Kind::ai:
        _handleAiCommand(plan.text);
        break;
    case SendPlan::Kind::dev:
        _handleDevCommand(plan.text);
        break;
    case SendPlan::Kind::serverCommand:
        _handleSlashCommand(plan);
        break;
    case SendPlan::Kind::plain:
        _clearAfterSend(_deliver(plan.text));
        break;
    case SendPlan::Kind::nothing:
        break;
    }
}

bool MessageComposer::_deliver(const QString &text)
{
    if (!m_store)
        return false;
    if (const auto &editing = m_store->editTarget()) {
        // The id must be used before the target is cleared. Clearing it leads to
        // `_onEditTargetChanged`, which puts the draft back into the field.
        m_store->edit(editing->id, text);
        m_store->setEditTarget({});
        return true;
    }
    m_store->send(text);
    return false;
}

void MessageComposer::_clearAfterSend(bool edited)
{
    // Ending an edit already brought the draft back; a sent message empties the field.
    if (!edited)
        _setText(QString(), 0);
    emit focusRequested();
}

// The question is also posted to the channel as a "/ai" message before the backend is asked.
QCoro::Task<> MessageComposer::_handleAiCommand(QString prompt)
{
    if (prompt.isEmpty())
        co_return;
    _clearAfterSend(_deliver(u"/ai "_s + prompt));
    m_aiPending = true;
    emit aiPendingChanged();
    QPointer<MessageComposer> self(this);
    // Built before the wait, so switching channels meanwhile does not change where the question
    // belongs.
    const QJsonObject body = aiBody(prompt, m_channelId);
    // Keeping the failure lets success and error share the path below: the check for a destroyed
    // composer, the toast if needed, then the end of the pending state.
    std::exception_ptr failure;
    try {
        co_await m_gateway->post(u"/ai/ask"_s, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        emit toastRequested(friendlyApiError(failure, u"The AI request failed — please try again."_s), ToastKind::Info);
    m_aiPending = false;
    emit aiPendingChanged();
}

// The request is taken by value: `send` returns at the first wait and its plan is gone, while the
// coroutine keeps its own copy.
QCoro::Task<> MessageComposer::_handleDevCommand(QString request)
{
    if (request.isEmpty())
        co_return;
    _clearAfterSend(_deliver(u"/dev "_s + request));
    QPointer<MessageComposer> self(this);
    // This copy of the shared pointer keeps the gateway alive until the call finishes, even if the
    // composer is destroyed first.
    const auto gateway = m_gateway;
    try {
        co_await gateway->startAgent(m_channelId, request);
    } catch (...) {
        if (self)
            emit toastRequested(friendlyApiError(std::current_exception(), u"The dev agent could not start — try again."_s),
                                ToastKind::Error);
    }
}

QCoro::Task<> MessageComposer::_handleSlashCommand(SendPlan plan)
{
    // Checked before delivery, so a refused command is not posted and stays in the field.
    if (m_serverId.isEmpty()) {
        emit toastRequested(u"Slash commands are only available in servers"_s, ToastKind::Info);
        co_return;
    }
    _clearAfterSend(_deliver(plan.text));
    QPointer<MessageComposer> self(this);
    const auto gateway = m_gateway;
    const QJsonObject body = commandBody(plan, m_channelId);
    const QString path = u"/servers/%1/commands"_s.arg(m_serverId);
    try {
        co_await gateway->post(path, body);
    } catch (...) {
        if (self)
            emit toastRequested(friendlyApiError(std::current_exception(), u"Command failed — please try again."_s),
                                ToastKind::Info);
    }
}

// Replaces the whole text, so a half-typed command does not remain in front of the chosen name.
void MessageComposer::insertCommand(const QString &name)
{
    _setText(name + u' ', -1);
    emit focusRequested();
}

// With "hello world" and the selection 6 to 11, an emoji of two UTF-16 units replaces five
// characters and the caret lands at 8. A start past the end appends, as a negative one does.
void MessageComposer::insertEmoji(const QString &emoji, int selectionStart, int selectionEnd)
{
    QString next = m_text;
    int caret;
    if (selectionStart < 0 || selectionStart > next.size()) {
        next += emoji;
        caret = int(next.size());
    } else {
        // A reversed selection is clamped to an empty one, so the emoji is inserted and nothing is
        // removed.
        const int end = std::clamp(selectionEnd, selectionStart, int(next.size()));
        next.replace(selectionStart, end - selectionStart, emoji);
        caret = selectionStart + int(emoji.size());
    }
    _setText(next, caret);
    emit focusRequested();
}

void MessageComposer::uploadFiles(const QVariantList &files, const QVariantList &sizes)
{
    QStringList paths;
    QList<qint64> known;
    for (int i = 0; i < files.size(); ++i) {
        paths << localPathOf(files.at(i));
        known << (i < sizes.size() ? sizes.at(i).toLongLong() : -1);
    }
    // The task is not awaited: QCoro starts it at once and it carries on by itself.
    uploadAll(paths, known);
}

QCoro::Task<> MessageComposer::uploadAll(QStringList paths, QList<qint64> sizes)
{
    QPointer<MessageComposer> self(this);
    m_uploading = true;
    emit uploadingChanged();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        qint64 size = i < sizes.size() ? sizes.at(i) : -1;
        if (size < 0)
            size = QFileInfo(path).size();
        // Waiting for each file adds the images in list order. A file that is too large or fails
        // to upload still yields true, so the next one follows.
        const bool stillHere = co_await _uploadPath(path, ComposerRules::fileNameOf(path), size);
        if (!stillHere || !self)
            co_return;
    }
    m_uploading = false;
    emit uploadingChanged();
}

// Returns false when the composer went away meanwhile.
QCoro::Task<bool> MessageComposer::_uploadPath(QString path, QString fileName, qint64 size)
{
    if (const auto notice = ComposerRules::tooLargeNotice(fileName, size)) {
        emit toastRequested(*notice, ToastKind::Info);
        co_return true;
    }
    const QString contentType = UploadService::mimeTypeFor(fileName, u"application/octet-stream"_s);
    QPointer<MessageComposer> self(this);
    const auto gateway = m_gateway;
    UploadResult result;
    try {
        result = co_await gateway->upload(contentType, path, fileName);
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        QString reason = friendlyApiError(std::current_exception(), QString::fromUtf8(error.what()));
        emit toastRequested(u"Upload failed: "_s + reason, ToastKind::Info);
        co_return true;
    }
    if (!self)
        co_return false;
    // Reads `m_text` after the wait, so whatever was typed during the upload is kept.
    _setText(ComposerRules::withImage(m_text, result.filename, result.publicUrl), -1);
    co_return true;
}

void MessageComposer::_onEditTargetChanged()
{
    if (!m_store)
        return;
    if (const auto &editing = m_store->editTarget()) {
        _setText(editing->content, -1, false);
        emit focusRequested();
    } else {
        // The edit is over: the field shows the channel's draft again (empty when there is none).
        _setText(m_store->draft(), -1, false);
    }
}
