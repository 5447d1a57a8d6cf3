#pragma once

#include <QObject>
#include <QQmlEngine>

class KeyValueStore;

struct PaneLayout {
    double sidebarWidth = 240;
    double membersWidth = 240;
    bool sidebarCollapsed = false;
    bool membersVisible = true;
    bool operator==(const PaneLayout &) const = default;
};

// The widths and visibility of the shell's panes. Widths are remembered only while
// "remember_panel_widths" is on; collapse and visibility always are.
class PaneLayoutNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(double sidebarWidth READ sidebarWidth NOTIFY layoutChanged)
    Q_PROPERTY(double membersWidth READ membersWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY layoutChanged)
    Q_PROPERTY(bool membersVisible READ membersVisible NOTIFY layoutChanged)

public:
    static constexpr double kDefaultWidth = 240;
    static constexpr double kSidebarMin = 180, kSidebarMax = 420;
    static constexpr double kMembersMin = 180, kMembersMax = 360;

    explicit PaneLayoutNotifier(KeyValueStore &store, QObject *parent = nullptr);

    const PaneLayout &layout() const { return m_layout; }
    double sidebarWidth() const { return m_layout.sidebarWidth; }
    double membersWidth() const { return m_layout.membersWidth; }
    bool sidebarCollapsed() const { return m_layout.sidebarCollapsed; }
    bool membersVisible() const { return m_layout.membersVisible; }

    Q_INVOKABLE void toggleSidebar();
    Q_INVOKABLE void toggleMembers();
    Q_INVOKABLE void setSidebarWidth(double width);
    Q_INVOKABLE void setMembersWidth(double width);
    Q_INVOKABLE void resetSidebarWidth();
    Q_INVOKABLE void resetMembersWidth();
    Q_INVOKABLE void persist();

    // A splitter drag: the width after moving the handle by dx. A pane left of its handle grows when
    // dragged right; one to the right grows when dragged left.
    Q_INVOKABLE static double draggedWidth(double current, double dx, double minimum, double maximum, bool paneOnLeft);

signals:
    void layoutChanged();

private:
    bool rememberWidths() const;
    void update(const PaneLayout &next);

    KeyValueStore &m_store;
    PaneLayout m_layout;
};
