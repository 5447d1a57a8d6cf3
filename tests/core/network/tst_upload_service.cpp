/*
 * Drives the upload path end to end over local HTTP. One scripted server plays both the backend,
 * which answers the presign request with an upload address and a public address, and the object
 * storage, which receives the PUT. Each test that uploads builds its own fixture, may swap the
 * presign answer or the script, runs the upload coroutine to its end, then checks the result or
 * exception, often with the requests the server recorded. The MIME type lookup is checked
 * directly, without a server.
 */
#include "core/network/api_client.h"
#include "core/network/upload_service.h"
#include "core/platform/key_value_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "scripted_http_server.h"
#include "support/coro_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The backend and the object storage, both scripted; the storage lives under "/bucket".
struct UploadFixture {
    ScriptedHttpServer server;
    MemoryStore preferences;
    // Built with preferences, so it has to be declared after it. Likewise uploads is built on api,
    // and reverse destruction takes uploads down before api, and both before tokens.
    TokenStorage tokens{std::make_unique<MemorySecretStore>(), preferences};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<UploadService> uploads;
    QByteArray presignAnswer;
    QTemporaryDir dir;

    UploadFixture()
    {
        ApiClient::Options options;
        options.baseUrl = server.url(u"/api"_s);
        api = std::make_unique<ApiClient>(options, tokens, [] {});
        uploads = std::make_unique<UploadService>(*api);
        // Stored up front so that the presign request has a session to present; the first test
        // expects this access token in its Authorization header.
        awaitTask(tokens.saveTokens(u"session-access"_s, u"session-refresh"_s));
        const QString uploadUrl = server.url(u"/bucket/abc/photo.png"_s).toString() + u"?sig=s3cr3t"_s;
        presignAnswer = QJsonDocument(QJsonObject{{u"upload_url"_s, uploadUrl},
                                                  {u"public_url"_s, u"https://cdn.example.com/abc/photo.png"_s}})
                            .toJson(QJsonDocument::Compact);
        // The lambda reads presignAnswer when a request arrives, not now, so a test can replace
        // the answer after construction. It captures this, so the fixture must stay where it was
        // built.
        server.script = [this](const ExchangePtr &x) {
            if (x->request.path() == u"/api/uploads/presign")
                x->respond(200, presignAnswer);
            else
                x->respond(200);
        };
    }
    // Writes the same photo.png on each call, replacing earlier content. A short write aborts the
    // run through qFatal, because the QVERIFY macros return without a value and cannot be used in
    // a function returning QString.
    QString file(const QByteArray &content)
    {
        const QString path = dir.filePath(u"photo.png"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write the file to upload");
        return path;
    }
};

} // namespace

class TestUploadService : public QObject {
    Q_OBJECT

private slots:
    void putCarriesExactlyTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray binary(300 * 1024, '\0');
        // 7 shares no factor with 256, so each run of 256 bytes holds every byte value once: 0, 7,
        // 14, and at i = 37, 259 % 256 = 3. Zero bytes and line breaks are thus included, and text
        // handling on the way would show up.
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = char(i * 7 % 256);
        QTest::newRow("binary") << binary;
        QTest::newRow("empty") << QByteArray();
    }
    void putCarriesExactlyTheFile()
    {
        QFETCH(QByteArray, content);
        UploadFixture f;
        QSignalSpy progress(f.uploads.get(), &UploadService::uploadProgress);
        const UploadResult result =
            awaitTask(f.uploads->uploadFile(u"image/png"_s, f.file(content), u"photo.png"_s));
        QCOMPARE(result.publicUrl, u"https://cdn.example.com/abc/photo.png"_s);
        QCOMPARE(result.filename, u"photo.png"_s);

        // With no recorded request, value(0) gives a default one, so the comparisons below fail
        // instead of reading out of range.
        const ScriptedRequest presign = f.server.requestsTo(u"/api/uploads/presign"_s).value(0);
        QCOMPARE(presign.header("Authorization"), QByteArray("Bearer session-access"));
        QCOMPARE(QJsonDocument::fromJson(presign.body).object(),
                 QJsonObject({{u"filename"_s, u"photo.png"_s}, {u"content_type"_s, u"image/png"_s}}));

        const auto puts = f.server.requestsTo(u"/bucket/abc/photo.png"_s);
        // Also guards first() below: QCOMPARE leaves the function when the list is empty.
        QCOMPARE(puts.size(), 1);
        const ScriptedRequest &put = puts.first();
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.target, QByteArray("/bucket/abc/photo.png?sig=s3cr3t"));
        QCOMPARE(put.body, content);
        QCOMPARE(put.header("Content-Length"), QByteArray::number(content.size()));
        QCOMPARE(put.header("Content-Type"), QByteArray("image/png"));
        // The storage address carries its own signature in the query; the session token belongs to
        // the backend alone.
        QVERIFY(!put.hasHeader("Authorization"));
        if (!content.isEmpty()) {
            // Takes the highest sent count among the progress signals, which for the binary row
            // must reach 300 * 1024 = 307200. The empty row has no bytes to report, so progress is
            // not checked there.
            qint64 mostSent = 0;
            for (const QList<QVariant> &signal : std::as_const(progress))
                mostSent = std::max(mostSent, signal.at(1).toLongLong());
            QCOMPARE(mostSent, content.size());
        }
    }

    void presignAnswerWithoutPublicUrlFailsBeforeReading()
    {
        UploadFixture f;
        f.presignAnswer = R"({"upload_url":"http://127.0.0.1:1/x"})";
        // The file does not exist: a failure about reading it would mean it was read first.
        QVERIFY_THROWS_EXCEPTION(UploadError, awaitTask(f.uploads->uploadFile(
                                                   u"image/png"_s, f.dir.filePath(u"missing.png"_s), u"x.png"_s)));
        // The single request is the presign call.
        QCOMPARE(f.server.requests.size(), 1);
    }

    void uploadAddressMustBeHttp()
    {
        UploadFixture f;
        // Differs from the photo.png that file() writes, so its existence can come only from the
        // upload. Qt's network access manager accepts PUT on file: addresses, which is why the
        // scheme matters.
        const QString target = f.dir.filePath(u"overwritten.txt"_s);
        f.presignAnswer = QJsonDocument(QJsonObject{{u"upload_url"_s, QUrl::fromLocalFile(target).toString()},
                                                    {u"public_url"_s, u"https://cdn.example.com/x"_s}})
                              .toJson(QJsonDocument::Compact);
        QVERIFY_THROWS_EXCEPTION(UploadError,
                                 awaitTask(f.uploads->uploadFile(u"text/plain"_s, f.file("data"), u"x.txt"_s)));
        QVERIFY(!QFile::exists(target));
    }

    void storageRefusalFailsTheUpload()
    {
        UploadFixture f;
        // Keeps the presign step working and refuses the rest with 403, so the failure can come
        // only from the storage step.
        f.server.script = [&f](const ExchangePtr &x) {
            x->respond(x->request.path() == u"/api/uploads/presign" ? 200 : 403,
                       x->request.path() == u"/api/uploads/presign" ? f.presignAnswer : QByteArray());
        };
        // Caught by hand because the status and message are inspected, which the exception macro
        // does not allow.
        try {
            awaitTask(f.uploads->uploadFile(u"image/png"_s, f.file("x"), u"photo.png"_s));
            QFAIL("the upload should have failed");
        } catch (const RequestError &error) {
            QCOMPARE(error.statusCode(), 403);
            // The signed query never ends up in a message.
            QVERIFY(!QString::fromUtf8(error.what()).contains(u"s3cr3t"_s));
        }
    }

    void mimeTypeByExtension()
    {
        // Covers an upper-case extension behind a directory path; the last case shows an unknown
        // extension yielding the second argument.
        QCOMPARE(UploadService::mimeTypeFor(u"a/b/Photo.PNG"_s, u"application/octet-stream"_s), u"image/png"_s);
        QCOMPARE(UploadService::mimeTypeFor(u"notes.md"_s, u"application/octet-stream"_s), u"text/markdown"_s);
        QCOMPARE(UploadService::mimeTypeFor(u"blob.zzqq"_s, u"application/octet-stream"_s),
                 u"application/octet-stream"_s);
    }
};

QTEST_GUILESS_MAIN(TestUploadService)
#include "tst_upload_service.moc"
