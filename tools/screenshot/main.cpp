// ostrel-shot: renders the whole app, or any QML page or component of it, offscreen into a PNG.
//
//   ostrel-shot --out FILE [--app | --qml URL_OR_FILE] [--size 1280x800] [--theme dark|light|system]
//               [--pref key=JSON ...] [--set property=JSON ...] [--voice-demo [--voice-mic-level L] [--share-demo bob|own]]
//               [--wait MS]
//
// A component is centred on a themed background unless it fills the window by itself.
#include "core/platform/key_value_store.h"
#include "core/platform/platform_services.h"
#include "core/platform/quick_window_manager.h"
#include "core/state/app_container.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/settings/prefs_controller.h"
#include "main/ostrel_main.h"
#include "voice_demo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// QJsonDocument accepts only an array or object at the top level, so the text is wrapped in
// brackets to let single values through. Text that is not JSON is kept as a plain string: dark
// stays "dark", while true becomes a bool.
QVariant parseValue(const QString &text)
{
    const auto doc = QJsonDocument::fromJson(("[" + text + "]").toUtf8());
    if (!doc.isArray() || doc.array().isEmpty())
        return text;
    const QVariant v = doc.array().first().toVariant();
    // A whole number written without a point ends up as an integer: 400 gives qint64 400, while
    // 2.5 stays a double.
    if (v.typeId() == QMetaType::Double && v.toDouble() == qint64(v.toDouble()) && !text.contains(u'.'))
        return qint64(v.toDouble());
    // Lists become string lists, so ["a", 1] turns into "a" and "1".
    if (v.typeId() == QMetaType::QVariantList)
        return v.toStringList();
    return v;
}

// Only schedules the grab, so the caller has to enter the event loop afterwards. The wait gives
// loading and animations time to settle, and the process ends from inside the timer.
void grabAndExit(QQuickWindow *window, const QString &out, int waitMs)
{
    QTimer::singleShot(waitMs, window, [window, out] {
        const QImage image = window->grabWindow();
        if (image.isNull() || !image.save(out)) {
            std::fprintf(stderr, "ostrel-shot: could not write %s\n", qPrintable(out));
            ::_exit(1);
        }
        std::printf("%s %dx%d\n", qPrintable(out), image.width(), image.height());
        // _exit skips the flushing of stdio buffers as well as destructors, so without this the
        // line could be lost when the output is a pipe.
        std::fflush(stdout);
        ::_exit(0);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this has to come first. A
    // value already set in the environment wins.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The software renderer needs no GPU; the choice must be made before the first Quick window is
    // set up.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"out"_s, u"PNG file to write"_s, u"file"_s});
    parser.addOption({u"app"_s, u"render the whole application"_s});
    parser.addOption({u"qml"_s, u"QML file or URL of a page or component"_s, u"url"_s});
    parser.addOption({u"size"_s, u"window size"_s, u"WxH"_s, u"1280x800"_s});
    parser.addOption({u"theme"_s, u"theme mode"_s, u"mode"_s, u"dark"_s});
    parser.addOption({u"pref"_s, u"preference key=JSON value"_s, u"pref"_s});
    parser.addOption({u"set"_s, u"property of the rendered component, name=JSON value"_s, u"property"_s});
    parser.addOption({u"voice-demo"_s, u"a voice call in progress, without a media server"_s});
    parser.addOption({u"voice-mic-level"_s, u"what one's own microphone picks up in the voice demo, 0..1"_s, u"level"_s,
                      u"0.18"_s});
    parser.addOption({u"share-demo"_s, u"in the voice call, \"bob\" shares his screen or \"own\" shares yours"_s, u"who"_s});
    parser.addOption({u"wait"_s, u"milliseconds to wait before grabbing"_s, u"ms"_s, u"400"_s});
    parser.process(app);
    // The two flags being equal means both or neither of --app and --qml were given.
    if (!parser.isSet(u"out"_s) || (parser.isSet(u"app"_s) == parser.isSet(u"qml"_s))) {
        std::fprintf(stderr, "ostrel-shot: give --out and exactly one of --app or --qml\n");
        return 2;
    }
    const QStringList wh = parser.value(u"size"_s).split(u'x');
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    const QString out = parser.value(u"out"_s);
    const int waitMs = parser.value(u"wait"_s).toInt();

    // The store is filled completely before it is handed over, since the move below leaves this
    // pointer empty. The --pref entries are written after the theme and size.
    auto store = std::make_unique<MemoryStore>();
    store->setValue(u"theme_mode"_s, parser.value(u"theme"_s));
    store->setValue(u"window.width"_s, double(size.width()));
    store->setValue(u"window.height"_s, double(size.height()));
    for (const QString &pref : parser.values(u"pref"_s)) {
        // Splits at the first '=', so the value may contain more of them; an entry with no '=' or
        // no key is skipped.
        const qsizetype eq = pref.indexOf(u'=');
        if (eq > 0)
            store->setValue(pref.left(eq), parseValue(pref.mid(eq + 1)));
    }
    auto &services = PlatformServices::instance();
    services.registerPreferenceStore(std::move(store));
    // Ownership goes to the services, but the raw pointer is kept because quickWindow() is needed
    // further down.
    auto *windowManager = new QuickWindowManager;
    services.registerWindowManager(std::unique_ptr<WindowManager>(windowManager));

    // The whole app builds its own world from the services registered above. --set and the voice
    // demo options are read only on the path below.
    if (parser.isSet(u"app"_s)) {
        if (!ostrel::main())
            return 1;
        grabAndExit(windowManager->quickWindow(), out, waitMs);
        return app.exec();
    }

    // A single page or component, in the same themed world as the app.
    AppTypography::installFonts();
    auto *container = new AppContainer(services.preferenceStore(), &app);
    container->prefs().load();
    if (parser.isSet(u"voice-demo"_s)) {
        const QString who = parser.value(u"share-demo"_s);
        const double micLevel = parser.value(u"voice-mic-level"_s).toDouble();
        // An absent or unknown --share-demo value means no share.
        installVoiceDemo(*container, micLevel,
                         who == u"bob"_s   ? VoiceDemoShare::bob
                         : who == u"own"_s ? VoiceDemoShare::own
                                           : VoiceDemoShare::none);
    }
    QQuickWindow *window = windowManager->quickWindow();
    window->resize(size);
    window->setColor(container->theme().colors().bg);

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    const QString source = parser.value(u"qml"_s);
    // An existing file is turned into an absolute file URL; anything else is taken as a URL, such
    // as a qrc: one.
    const QUrl url = QFileInfo::exists(source) ? QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()) : QUrl(source);
    QQmlComponent component(&engine, url);
    // The result is null when creation fails and also when the root object is not a QQuickItem.
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        std::fprintf(stderr, "ostrel-shot: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // Applied before the size is looked at, so --set width=300 counts in the layout below.
    for (const QString &assignment : parser.values(u"set"_s)) {
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq > 0)
            item->setProperty(qPrintable(assignment.left(eq)), parseValue(assignment.mid(eq + 1)));
    }
    // The visual parent is what puts the item into the window's scene; without it nothing would be
    // drawn.
    item->setParentItem(window->contentItem());
    // An item lacking either dimension fills the window. Otherwise it is centred: 300x200 in
    // 1280x800 lands at 490,300.
    if (item->width() <= 0 || item->height() <= 0) {
        item->setSize(size);
    } else {
        item->setPosition(QPointF((size.width() - item->width()) / 2, (size.height() - item->height()) / 2));
    }
    window->show();
    grabAndExit(window, out, waitMs);
    return app.exec();
}
