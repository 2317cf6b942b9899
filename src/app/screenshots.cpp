/*
 * Captures the attached window as PNG bytes with the toast layer left out. take() saves it to a
 * temporary screenshot.png, then copies it under a timestamped name into the album folder. QML
 * reaches the one instance through create(). attach() must have run first; otherwise the capture
 * is empty and take() reports failure. takeAppScreenshot() starts take() through spawn, and take()
 * turns any exception into a warning and a failure toast.
 */
#include "app/screenshots.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>

Screenshots *Screenshots::instance()
{
    // Made on first use and never deleted, so it lasts the whole process.
    static Screenshots *screenshots = new Screenshots();
    return screenshots;
}

Screenshots *Screenshots::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership keeps the QML engine from deleting the shared instance it hands out.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void Screenshots::attach(QQuickWindow *window, QQuickItem *toastLayer)
{
    m_window = window;
    m_toastLayer = toastLayer;
}

QString Screenshots::albumDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/ketra");
}

QByteArray Screenshots::obtainScreenshotData() const
{
    if (!m_window)
        return {};
    // The toast layer is hidden only for this synchronous render, so no frame ever shows it hidden.
    const bool toastsShown = m_toastLayer && m_toastLayer->isVisible();
    if (toastsShown)
        m_toastLayer->setVisible(false);
    const QImage picture = m_window->grabWindow();
    if (toastsShown)
        m_toastLayer->setVisible(true);
    // An empty result is how callers learn that no picture could be taken.
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

void Screenshots::takeAppScreenshot()
{
    spawn([]() -> QCoro::Task<> { co_await instance()->take(); }());
}

namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any earlier
    // file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw KetraError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}
}

QCoro::Task<bool> Screenshots::take()
{
    try {
        const QByteArray png = obtainScreenshotData();
        if (png.isEmpty())
            throw KetraError(QStringLiteral("no picture of the window"));
        const QString path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/screenshot.png");
        writeFile(path, png);
        // Milliseconds in the name keep two shots in the same second apart, since QFile::copy does
        // not overwrite an existing file.
        const QString copy = albumDir() + QStringLiteral("/ketra-")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral(".png");
        const bool saved = QDir().mkpath(albumDir()) && QFile::copy(path, copy);
        showPrimaryToast(saved ? QStringLiteral("Screenshot saved to album") : QStringLiteral("Failed to save screenshot"));
        co_return saved;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << e.what();
        showPrimaryToast(QStringLiteral("Failed to save screenshot"));
        co_return false;
    }
}
