#pragma once

// Shared by the benchmarks that open one screen in an offscreen window on the software renderer and
// time it to its first full frame: the application with the client's fonts and state container,
// components made from QML text, one frame's wait, and the order statistics they print.
#include "core/platform/key_value_store.h"
#include "core/settings/prefs_controller.h"
#include "core/state/app_container.h"
#include "core/theme/app_typography.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

struct ScreenBench {
    static void prepareEnvironment()
    {
        qputenv("QT_QUICK_BACKEND", "software");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // Call prepareEnvironment() before constructing (it must precede the application).
    ScreenBench(int &argc, char **argv) : app(argc, argv)
    {
        AppTypography::installFonts();
        container.prefs().load();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    // A component from QML text; ends the process with the error when it does not compile.
    std::unique_ptr<QQmlComponent> component(const QString &qml, const QString &name)
    {
        auto made = std::make_unique<QQmlComponent>(&engine);
        made->setData(qml.toUtf8(), QUrl::fromLocalFile(QStringLiteral("/bench/") + name));
        if (made->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(made->errorString()));
            ::_exit(1);
        }
        return made;
    }

    QApplication app;
    MemoryStore store;
    AppContainer container{store};
    QQmlEngine engine;
};

// Asks the window for a frame and waits until it is on screen; the milliseconds it took.
inline double waitForFrame(QQuickWindow &window)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Makes the component's object in a fresh 1000×800 window with `property` set to `value` (before the
// object completes, or after it when its own initial value would replace one given earlier), waits
// for its first full frame, runs `whileOpen` and deletes it. The milliseconds to that first frame.
inline double openToFirstFrame(QQmlEngine &engine, QQmlComponent &component, const char *property,
                               const QVariant &value, bool setAfterCompletion = false,
                               const std::function<void(QQuickWindow &, QQuickItem &)> &whileOpen = {})
{
    QQuickWindow window;
    window.resize(1000, 800);
    window.show();
    // The screen opens in a window that is already on screen, as in the client: the window's own
    // first frame, and the resize that arrives with it, are not part of what is timed (made into a
    // window still sizing itself, a list would lay its rows out at no size and then again).
    waitForFrame(window);
    QElapsedTimer timer;
    timer.start();
    QObject *object = component.beginCreate(engine.rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        ::_exit(1);
    }
    if (!setAfterCompletion)
        object->setProperty(property, value);
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    component.completeCreate();
    if (setAfterCompletion)
        object->setProperty(property, value);
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (whileOpen)
        whileOpen(window, *item);
    delete object;
    return ms;
}

inline double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

inline double median(const QList<double> &values)
{
    return percentile(values, 0.5);
}
