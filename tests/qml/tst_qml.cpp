// Qt Quick Test runner for tests/qml/tst_*.qml: each file runs against a fresh in-memory
// preference store and the process's state container, as the app would.
#include "core/platform/key_value_store.h"
#include "core/settings/prefs_controller.h"
#include "core/state/app_container.h"
#include "core/theme/app_typography.h"

#include <QQmlEngine>
#include <QtQuickTest>
#include <memory>

using namespace Qt::StringLiterals;

class QmlTestSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        AppTypography::installFonts();
        // A new container per test file: no file sees the preferences another one changed.
        m_container.reset();
        m_store = std::make_unique<MemoryStore>();
        m_container = std::make_unique<AppContainer>(*m_store);
        m_container->prefs().load();
    }

    void cleanupTestCase()
    {
        m_container.reset();
        m_store.reset();
    }

private:
    std::unique_ptr<MemoryStore> m_store;
    std::unique_ptr<AppContainer> m_container;
};

QUICK_TEST_MAIN_WITH_SETUP(ostrel_qml, QmlTestSetup)
#include "tst_qml.moc"
