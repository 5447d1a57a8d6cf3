/*
 * Runs one update attempt as a coroutine: choose a path, download, verify, launch, quit, with each
 * step a replaceable function in m_steps. The phase shown follows from m_busy and m_error, and
 * changed() makes the dialog read them again. The object may be destroyed or its dialog closed
 * during the download, so the code after the wait checks for both.
 */
#include "core/update/update_dialog_state.h"

#include <QFile>
#include <QtDebug>
#include <algorithm>

using namespace Qt::StringLiterals;

UpdateDialogState::UpdateDialogState(UpdateInfo info, UpdateSteps steps, QObject *parent)
    : QObject(parent)
    , m_info(std::move(info))
    , m_steps(std::move(steps))
{
}

UpdateDialogState::~UpdateDialogState()
{
    // The token is a child of this object, so it still exists here and the download hears of the
    // cancellation before the children are deleted.
    if (m_cancel)
        m_cancel->cancel();
}

QString UpdateDialogState::headline() const
{
    QString text = u"Ostrel "_s + m_info.version;
    // A length of 44354765 bytes gives 42.3 MB, counting 1048576 bytes to the MB.
    if (m_info.length > 0)
        text += u" · "_s + QString::number(double(m_info.length) / 1048576.0, 'f', 1) + u" MB"_s;
    return text;
}

QString UpdateDialogState::percentText() const
{
    if (!m_progress)
        return {};
    return QString::number(*m_progress * 100.0, 'f', 0) + u'%';
}

QString UpdateDialogState::phase() const
{
    // Covers the whole attempt, including the verification and the launch after the download.
    if (m_busy)
        return u"downloading"_s;
    return m_error ? u"failed"_s : u"idle"_s;
}

void UpdateDialogState::fail(const QString &text)
{
    m_busy = false;
    m_error = text;
    emit changed();
}

void UpdateDialogState::onProgress(qint64 received, qint64 total)
{
    // Servers that do not announce a size leave the feed's length as the only total there is.
    if (total <= 0)
        total = m_info.length;
    if (total <= 0)
        return;
    // Clamped because the received bytes can exceed the feed's length: 30 of 40 gives 0.75, 50 of
    // 40 stays at 1.
    m_progress = std::clamp(double(received) / double(total), 0.0, 1.0);
    if (m_open)
        emit changed();
}

void UpdateDialogState::start()
{
    update();
}

QCoro::Task<> UpdateDialogState::update()
{
    // A second call during an attempt returns at once and does not wait for the first.
    if (m_busy)
        co_return;
    QPointer<UpdateDialogState> self(this);
    m_error.reset();
    m_progress = 0.0;
    m_busy = true;
    emit changed();

    const auto path = m_steps.savePath ? m_steps.savePath(installerFileName(m_info.version, m_steps.os)) : std::nullopt;
    if (!path) {
        fail(kNoSavePath);
        co_return;
    }

    auto *cancel = new CancelToken(this);
    m_cancel = cancel;
    bool downloaded = false;
    // Named: a lambda made inside the awaited call is destroyed twice by this compiler.
    std::function<void(qint64, qint64)> reportProgress = [self](qint64 received, qint64 total) {
        if (self)
            self->onProgress(received, total);
    };
    try {
        co_await m_steps.download(m_info, *path, cancel, reportProgress);
        downloaded = true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Update] download failed:" << e.what();
    }
    // If the object was destroyed during the wait, its members and the token are gone too, so
    // nothing may be touched before this check.
    if (!self)
        co_return;
    m_cancel = nullptr;
    cancel->deleteLater();
    if (!downloaded) {
        // With the dialog closed only the busy flag is reset; no error is set and no signal sent.
        if (m_open)
            fail(kDownloadFailed);
        else
            m_busy = false;
        co_return;
    }

    // Nothing starts a file that is not exactly what the publisher signed.
    const auto problem = m_steps.verify ? m_steps.verify(*path, m_info) : std::optional(u"no verification"_s);
    // A missing verify step also counts as a problem, so the file is deleted and not started.
    if (problem) {
        qWarning().noquote() << "[Update] the downloaded installer was refused:" << *problem;
        QFile::remove(*path);
        if (m_open)
            fail(kNotVerified);
        else
            m_busy = false;
        co_return;
    }

    if (!m_steps.launch || !m_steps.launch(*path, installerArgumentsFor(m_info, m_steps.os))) {
        fail(kLaunchFailed);
        co_return;
    }
    // m_busy stays true after a successful launch, so another start is ignored while the
    // application quits.
    if (m_steps.quit)
        m_steps.quit();
}

void UpdateDialogState::cancel()
{
    if (m_cancel)
        m_cancel->cancel();
}

void UpdateDialogState::dialogClosed()
{
    // Cleared before cancelling, so anything the cancellation sets off already sees a closed
    // dialog.
    m_open = false;
    cancel();
}
