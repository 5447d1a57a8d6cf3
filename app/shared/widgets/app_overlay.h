#pragma once

#include "shared/widgets/app_toast.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <functional>

class QQuickWindow;

// One question put to the user by a confirmation dialog. Only the first answer counts; the dialog
// answers false however it is dismissed without confirming.
class ConfirmRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showConfirmDialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(bool isAnswered READ isAnswered NOTIFY answered)

public:
    ConfirmRequest(QString title, QString message, QString confirmLabel, QObject *parent = nullptr);
    ~ConfirmRequest() override;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QString confirmLabel() const { return m_confirmLabel; }
    bool isAnswered() const { return m_answered; }

    Q_INVOKABLE void answer(bool confirmed);

signals:
    void answered(bool confirmed);

private:
    QString m_title;
    QString m_message;
    QString m_confirmLabel;
    bool m_answered = false;
};

// The place in a window where toasts and application dialogs are laid over the page. The root view
// holds one; a window without it shows no toasts. It only announces what is asked of it: the QML
// around it draws the toasts and dialogs.
class OverlayHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OverlayHost(QQuickItem *parent = nullptr);
    ~OverlayHost() override;

    // The host of the window that `context` (an item or a window) is shown in, if any.
    static OverlayHost *of(const QObject *context);
    // The overlay made last, in any window; none before the first.
    static OverlayHost *newest();

protected:
    void componentComplete() override;

signals:
    void toastRequested(const QString &message, int kind, int durationMs);
    void confirmRequested(ConfirmRequest *request);
};

// Asks the user a yes/no question in the window of `context` and calls `onAnswer` once, later, with
// true only when the user confirmed. Without an overlay in that window the answer is false. The call
// is dropped when `receiver` is gone by then.
void showConfirmDialog(const QObject *context, const QString &title, const QString &message,
                       const QString &confirmLabel, QObject *receiver, std::function<void(bool)> onAnswer);

// The toast and confirmation calls for QML:
//   AppOverlay.showToast(this, "Saved", ToastKind.Success)
//   AppOverlay.showConfirmDialog(this, "Delete role?", "…", "Delete").then(confirmed => …)
class AppOverlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool showToast(QObject *context, const QString &message, int kind = ToastKind::Info,
                               int durationMs = int(kToastDuration.count()));
    // Returns a Promise of the answer (a bool).
    Q_INVOKABLE QJSValue showConfirmDialog(QObject *context, const QString &title, const QString &message,
                                           const QString &confirmLabel);
};
