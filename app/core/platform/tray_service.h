#pragma once

#include <QObject>
#include <QString>
#include <QList>

// The system tray icon with its tooltip and menu. The application shell decides what the entries
// do; the service only shows them and reports clicks.
class TrayService : public QObject {
    Q_OBJECT

public:
    struct MenuEntry {
        QString key;   // empty: a separator
        QString label;
    };

    using QObject::QObject;
    // Shows the icon. Throws std::runtime_error when the desktop has no tray to show it in.
    virtual void setUp(const QString &iconPath, const QString &tooltip, const QList<MenuEntry> &menu) = 0;
    virtual void destroy() = 0;

signals:
    void leftClicked();
    void menuChosen(const QString &key);
};

class SystemTrayService final : public TrayService {
    Q_OBJECT

public:
    explicit SystemTrayService(QObject *parent = nullptr);
    ~SystemTrayService() override;
    void setUp(const QString &iconPath, const QString &tooltip, const QList<MenuEntry> &menu) override;
    void destroy() override;

private:
    class QSystemTrayIcon *m_icon = nullptr;
    class QMenu *m_menu = nullptr;
};
