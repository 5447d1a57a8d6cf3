#pragma once

#include "core/platform/clock.h"
#include "features/messages/domain/composer_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QCoro/QCoroTask>
#include <memory>

class ComposerGateway;
class MessagesNotifier;

// The state and rules of the text box under a channel. The QML field owns the caret and the keys;
// it reports every change of its text through `textEdited` and shows `text` when the composer
// rewrites it (cleared after a send, an uploaded image added, an edit loaded). Plain messages and
// edits go to `store`, which also keeps the unsent draft of its channel; slash commands, the AI question and the dev agent go to the backend here.
class MessageComposer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelIdChanged)
    // The selected server; empty in a direct conversation (no server commands there).
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
    Q_PROPERTY(MessagesNotifier *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    // Rows of the command menu: { name, description, composer } (delegates act through `composer`).
    Q_PROPERTY(QVariantList commands READ commands NOTIFY commandsChanged)
    Q_PROPERTY(bool commandMenuVisible READ commandMenuVisible NOTIFY commandsChanged)
    Q_PROPERTY(bool aiPending READ aiPending NOTIFY aiPendingChanged)
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)

public:
    // For QML: the running client's backend and clock.
    explicit MessageComposer(QObject *parent = nullptr);
    MessageComposer(std::shared_ptr<ComposerGateway> gateway, Clock &clock, std::function<bool()> enterSendsPref,
                    QObject *parent = nullptr);
    ~MessageComposer() override;

    QString channelId() const { return m_channelId; }
    void setChannelId(const QString &id);
    QString serverId() const { return m_serverId; }
    void setServerId(const QString &id);
    MessagesNotifier *store() const { return m_store; }
    void setStore(MessagesNotifier *store);
    QString text() const { return m_text; }
    bool hasText() const { return !m_text.trimmed().isEmpty(); }
    QVariantList commands() const;
    bool commandMenuVisible() const { return !m_commands.isEmpty(); }
    bool aiPending() const { return m_aiPending; }
    bool dragging() const { return m_dragging; }
    void setDragging(bool dragging);
    bool uploading() const { return m_uploading; }
    int maxLength() const { return ComposerRules::kMaxMessageLength; }

    // Every change of the field's text, typed or not.
    Q_INVOKABLE void textEdited(const QString &text);
    Q_INVOKABLE void send();
    // Return/Enter in the field; true when the key is consumed (the field must not add a line).
    Q_INVOKABLE bool handleEnter(bool shift, bool controlOrCommand);
    // Escape: true when it closed the command menu.
    Q_INVOKABLE bool handleEscape();
    Q_INVOKABLE void insertCommand(const QString &name);
    // Puts the emoji in place of the selection [start, end), or at the end when start < 0.
    Q_INVOKABLE void insertEmoji(const QString &emoji, int selectionStart, int selectionEnd);
    // Local file URLs or paths, uploaded one after the other. `sizes` may be empty or hold -1 for
    // sizes the drop did not report.
    Q_INVOKABLE void uploadFiles(const QVariantList &files, const QVariantList &sizes = {});

    // The whole drop sequence, for callers that wait on it.
    QCoro::Task<> uploadAll(QStringList paths, QList<qint64> sizes);

signals:
    void channelIdChanged();
    void serverIdChanged();
    void storeChanged();
    void textChanged();
    void commandsChanged();
    void aiPendingChanged();
    void draggingChanged();
    void uploadingChanged();
    // The field shows `text` with the caret at `caret` and takes the focus.
    void textReplaced(int caret);
    void focusRequested();
    // kind: ToastKind (0 info, 1 success, 2 error).
    void toastRequested(const QString &message, int kind);

private:
    // `typed`: the change counts as typing (a notice may be due); restoring a draft or loading an
    // edit does not.
    void _setText(const QString &text, int caret, bool typed = true);
    void _onTextChanged(bool typed = true);
    // Returns whether the text saved an edit rather than posting a message.
    bool _deliver(const QString &text);
    void _clearAfterSend(bool edited);
    QCoro::Task<> _handleAiCommand(QString prompt);
    QCoro::Task<> _handleDevCommand(QString request);
    QCoro::Task<> _handleSlashCommand(ComposerRules::SendPlan plan);
    QCoro::Task<bool> _uploadPath(QString path, QString fileName, qint64 size);
    void _onEditTargetChanged();

    std::shared_ptr<ComposerGateway> m_gateway;
    Clock &m_clock;
    std::function<bool()> m_enterSendsPref;
    QString m_channelId;
    QString m_serverId;
    QPointer<MessagesNotifier> m_store;
    QMetaObject::Connection m_editWatch;
    QString m_text;
    QList<ComposerRules::SlashCommand> m_commands;
    bool m_aiPending = false;
    bool m_dragging = false;
    bool m_uploading = false;
    std::unique_ptr<ScheduledCall> m_typingTimer;
};
