/*
 * Checks toasts, confirmation dialogs and round avatar images against real window objects. For the
 * first two, the caller passes an item or window, the overlay host of that window emits a signal,
 * and a spy takes the place of the view that would draw it. A confirmation's answer travels back
 * through a ConfirmRequest to the caller's callback. The image test instead follows a file through
 * the process-wide AvatarImageCache into CircleImage's status, so it clears that cache before
 * loading.
 */
#include "shared/widgets/app_overlay.h"
#include "shared/widgets/circle_image.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// A window holding an overlay host and a page item, as the root view does.
struct HostedWindow {
    // Must stay the first member: the initialisers of host and page below use its content item,
    // which becomes their parent.
    QQuickWindow window;
    OverlayHost *host = new OverlayHost(window.contentItem());
    QQuickItem *page = new QQuickItem(window.contentItem());
};

class TestAppOverlay : public QObject {
    Q_OBJECT

private slots:
    void toastGoesToTheHostOfTheCallersWindow()
    {
        HostedWindow a;
        HostedWindow b;
        QSignalSpy toastsA(a.host, &OverlayHost::toastRequested);
        QSignalSpy toastsB(b.host, &OverlayHost::toastRequested);
        // Sits below the page rather than beside the host, so the lookup has to work from the
        // item's window, not its direct parent.
        auto *deep = new QQuickItem(b.page);

        QVERIFY(showToast(deep, u"Saved"_s, ToastKind::Success));
        QCOMPARE(toastsA.count(), 0);
        QCOMPARE(toastsB.count(), 1);
        QCOMPARE(toastsB.at(0).at(0).toString(), u"Saved"_s);
        QCOMPARE(toastsB.at(0).at(1).toInt(), int(ToastKind::Success));
        // The call named no duration, so 4000 is the default. The window call below likewise
        // leaves out the kind and gets Info.
        QCOMPARE(toastsB.at(0).at(2).toInt(), 4000);

        QVERIFY(showToast(&a.window, u"Hello"_s));
        QCOMPARE(toastsA.count(), 1);
        QCOMPARE(toastsA.at(0).at(1).toInt(), int(ToastKind::Info));
    }

    // Covers a window without a host, an item in no window and a null caller. Each must return
    // false, so callers can tell that nothing was shown.
    void toastWithoutOverlayIsSkipped()
    {
        QQuickWindow bare;
        auto *page = new QQuickItem(bare.contentItem());
        QQuickItem detached;
        QVERIFY(!showToast(page, u"lost"_s));
        QVERIFY(!showToast(&detached, u"lost"_s));
        QVERIFY(!showToast(nullptr, u"lost"_s));

        // A host that is gone no longer counts.
        HostedWindow w;
        // Deleting a child detaches it from its parent, so the window will not delete it again.
        // w.host dangles from here on and must not be used.
        delete w.host;
        QVERIFY(!showToast(w.page, u"lost"_s));
    }

    void confirmationAnswersOnceAndLater()
    {
        HostedWindow w;
        QSignalSpy asked(w.host, &OverlayHost::confirmRequested);
        QObject receiver;
        QList<bool> answers;
        showConfirmDialog(w.page, u"Delete role?"_s, u"Members fall back."_s, u"Delete"_s, &receiver,
                          [&answers](bool confirmed) { answers.append(confirmed); });
        QCOMPARE(asked.count(), 1);
        // The request arrives as the signal's first argument, and a view would answer through this
        // pointer.
        auto *request = asked.at(0).at(0).value<ConfirmRequest *>();
        QVERIFY(request);
        QCOMPARE(request->title(), u"Delete role?"_s);
        QCOMPARE(request->confirmLabel(), u"Delete"_s);
        QVERIFY(answers.isEmpty());

        // The first answer wins and the second is ignored. The request must outlive its first
        // answer, since it is called again here.
        request->answer(true);
        request->answer(false);
        QCOMPARE(answers, QList<bool>{true});
    }

    void vanishedQuestionIsNotConfirmed()
    {
        HostedWindow w;
        QSignalSpy asked(w.host, &OverlayHost::confirmRequested);
        QObject receiver;
        QList<bool> answers;
        showConfirmDialog(w.page, u"Kick member?"_s, u"…"_s, u"Kick"_s, &receiver,
                          [&answers](bool confirmed) { answers.append(confirmed); });
        // Destroying an unanswered request counts as a refusal, so the caller still hears back and
        // nothing is confirmed by accident.
        delete asked.at(0).at(0).value<ConfirmRequest *>();
        QCOMPARE(answers, QList<bool>{false});
    }

    void confirmationWithoutOverlayAnswersFalseLater()
    {
        QQuickWindow bare;
        auto *page = new QQuickItem(bare.contentItem());
        QObject receiver;
        QList<bool> answers;
        showConfirmDialog(page, u"t"_s, u"m"_s, u"Delete"_s, &receiver,
                          [&answers](bool confirmed) { answers.append(confirmed); });
        QVERIFY(answers.isEmpty()); // never from inside the call
        // Spins the event loop until the queued false arrives or the wait times out.
        QTRY_COMPARE(answers, QList<bool>{false});

        // Nor when the receiver is gone by then.
        auto *gone = new QObject;
        bool called = false;
        // The receiver bounds the callback's life: once it is deleted, the pending answer is
        // dropped, which protects callbacks that use it.
        showConfirmDialog(page, u"t"_s, u"m"_s, u"Delete"_s, gone, [&called](bool) { called = true; });
        delete gone;
        // Gives a pending answer its chance to run; without this the check below would prove
        // nothing.
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    void circleImageLoadsCachesAndFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"face.png"_s);
        QImage picture(600, 300, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path));
        // The cache outlives single tests, and a picture already in it would skip the Loading
        // state checked below.
        AvatarImageCache::instance().clear();

        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import Ostrel\nCircleImage { width: 32; height: 32 }", QUrl());
        // Sets the source at creation, as a QML binding would, and leaves it out for an empty URL
        // so the default state can be seen. QVERIFY cannot be used here because it returns without
        // a value.
        auto make = [&component](const QUrl &source) {
            QVariantMap initial;
            if (!source.isEmpty())
                initial.insert(u"source"_s, source);
            auto *image = qobject_cast<CircleImage *>(component.createWithInitialProperties(initial));
            Q_ASSERT_X(image, "make", qPrintable(component.errorString()));
            return std::unique_ptr<CircleImage>(image);
        };
        const QUrl face = QUrl::fromLocalFile(path);

        auto first = make(face);
        auto second = make(face);
        // Both wait for one shared read, which never lands inside the call.
        QCOMPARE(first->status(), CircleImage::Loading);
        QCOMPARE(second->status(), CircleImage::Loading);
        QTRY_COMPARE(first->status(), CircleImage::Ready);
        // Checked without a further wait, because the one shared read must serve both images.
        QCOMPARE(second->status(), CircleImage::Ready);
        // Kept small: the short side is cut down to the cache's limit.
        const QImage *kept = AvatarImageCache::instance().cached(face);
        QVERIFY(kept);
        // The picture is 600 by 300, so height is the short side and the one to compare with the
        // limit.
        QCOMPARE(kept->height(), AvatarImageCache::kMaxSide);

        // A third avatar of the same picture has it at once.
        QCOMPARE(make(face)->status(), CircleImage::Ready);

        // A missing picture fails; switching source meanwhile drops the stale answer.
        auto broken = make(QUrl());
        QCOMPARE(broken->status(), CircleImage::Null);
        broken->setSource(QUrl::fromLocalFile(dir.filePath(u"missing.png"_s)));
        QCOMPARE(broken->status(), CircleImage::Loading);
        QTRY_COMPARE(broken->status(), CircleImage::Error);
        // Starts a read that will fail, then moves to the cached face before the result is in. The
        // face is Ready at once.
        broken->setSource(QUrl::fromLocalFile(dir.filePath(u"missing-too.png"_s)));
        broken->setSource(face);
        QCOMPARE(broken->status(), CircleImage::Ready);
        // Lets the abandoned read report back; its failure must not turn the status to Error.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(broken->status(), CircleImage::Ready);
    }
};

QTEST_MAIN(TestAppOverlay)
#include "tst_app_overlay.moc"
