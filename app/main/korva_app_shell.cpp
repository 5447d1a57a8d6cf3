/*
 * Turns window and tray events into one of three outcomes: show the window, hide it or quit. The
 * constructor only stores its collaborators; start() must run before any event is handled. Whether
 * closing may hide the window depends on m_trayReady, which start() settles.
 */
#include "main/korva_app_shell.h"

#include "core/layout/window_bounds.h"
#include "core/platform/key_value_store.h"
#include "core/platform/tray_service.h"
#include "core/platform/window_manager.h"

#include <QtDebug>

using namespace Qt::StringLiterals;

// The window, tray, store and bounds are held without ownership and must outlive the shell's use
// of them.
KorvaAppShell::KorvaAppShell(WindowManager &window, TrayService *tray, KeyValueStore &store, WindowBounds &bounds,
                             QuitFunction quit, std::function<bool()> isQuitting, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_tray(tray)
    , m_store(store)
    , m_bounds(bounds)
    , m_quit(std::move(quit))
    , m_isQuitting(std::move(isQuitting))
{
}

void KorvaAppShell::start()
{
    connect(&m_window, &WindowManager::closeRequested, this, &KorvaAppShell::onCloseRequested);
    m_bounds.followWindowEvents();
    // Closing only ever raises the close request; this shell decides between tray and quit.
    m_window.setPreventClose(true);

    try {
        // A missing tray takes the same path as a failing setUp: the catch below logs it and the
        // shell carries on without one.
        if (!m_tray)
            throw std::runtime_error("no tray service");
        connect(m_tray, &TrayService::leftClicked, this, &KorvaAppShell::showWindow);
        connect(m_tray, &TrayService::menuChosen, this, [this](const QString &key) {
            if (key == "show"_L1)
                showWindow();
            else if (key == "quit"_L1)
                m_quit();
        });
        m_tray->setUp(u":/assets/icons/app_icon.png"_s, u"Ostrel"_s,
                      {{u"show"_s, u"Open Ostrel"_s}, {QString(), QString()}, {u"quit"_s, u"Quit Ostrel"_s}});
        // Set last, so a throw from setUp never counts as a ready tray.
        m_trayReady = true;
    } catch (const std::exception &e) {
        m_trayReady = false;
        qWarning().noquote() << "[Tray] init failed, close will quit the app:" << e.what();
    }
}

void KorvaAppShell::showWindow()
{
    m_window.show();
    m_window.focus();
}

void KorvaAppShell::onCloseRequested()
{
    // Without a tray a hidden window could never come back, so closing quits.
    if (m_isQuitting() || !m_trayReady) {
        m_quit();
        return;
    }
    // With nothing stored, closing hides the window; only a stored false makes it quit.
    if (m_store.getBool(u"close_to_tray"_s).value_or(true))
        m_window.hide();
    else
        m_quit();
}
