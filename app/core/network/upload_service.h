#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

class ApiClient;
class QNetworkAccessManager;

struct UploadResult {
    QString publicUrl;
    QString filename;
};

// Puts a local file into the backend's object storage in two steps: the backend hands out a
// pre-signed address (through the ApiClient, so the session applies), then the bytes go straight
// to that address without the client's credentials.
class UploadService : public QObject {
    Q_OBJECT
public:
    explicit UploadService(ApiClient &api, QObject *parent = nullptr);
    // Pending uploads fail as cancelled.
    ~UploadService() override;

    // Fails with the first failure: the presign call (RequestError), an answer without one of the
    // two addresses (UploadError), reading the file (UploadError) or the PUT (RequestError).
    QCoro::Task<UploadResult> uploadFile(QString contentType, QString filePath, QString filename);

    // The MIME type for a file name by its extension, or the fallback when the extension is unknown.
    static QString mimeTypeFor(const QString &fileName, const QString &fallback);

signals:
    // Bytes of the body sent so far, for a progress bar; total is the file's size.
    void uploadProgress(const QString &filename, qint64 sent, qint64 total);

private:
    ApiClient &m_api;
    // Bare and without a base address, so nothing of the session reaches the storage.
    QNetworkAccessManager *m_storage;
};

class UploadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
