/*
 * Keeps every preference in one JSON object in memory, filled once by load while the object is
 * being built. setValue and remove change that object and call scheduleSave, which marks it dirty
 * and restarts a single-shot timer with zero interval, so several changes made in one turn of the
 * event loop end in one flush. flush writes the whole object through QSaveFile and records the
 * outcome in m_lastSaveOk, which persisted answers. The destructor flushes whatever is still
 * pending.
 */
#include "core/preferences.h"
#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

Preferences::Preferences(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    // With zero interval and single shot, the timeout fires once on the next pass of the event
    // loop; each later start just pushes that one write along.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { flush(); });
    load();
}

Preferences::~Preferences()
{
    // The timer dies with the object, so without this the changes made since its last timeout
    // would never reach the disk.
    if (m_dirty)
        flush();
}

QString Preferences::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.json");
}

void Preferences::load()
{
    QFile file(m_path);
    // A missing file is a first run: the store starts empty and nothing is moved.
    if (!file.exists())
        return;
    QJsonParseError error{};
    QJsonDocument doc;
    if (file.open(QIODevice::ReadOnly))
        doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // A file that could not be opened leaves doc null, so it falls through and is moved aside like
    // bad JSON or a top-level array.
    if (doc.isObject() && error.error == QJsonParseError::NoError) {
        m_values = doc.object();
        return;
    }
    // The aside name is the path plus ".unreadable-" and a UTC timestamp to the second, in the
    // form yyyyMMddHHmmss.
    const QString aside = m_path + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QFile::rename(m_path, aside);
    qCWarning(lcApp).noquote() << "preferences" << m_path << "could not be read; moved to" << aside
                               << "and started empty";
}

void Preferences::setValue(const QString &key, const QJsonValue &value)
{
    m_values.insert(key, value);
    scheduleSave();
}

void Preferences::remove(const QString &key)
{
    m_values.remove(key);
    scheduleSave();
}

void Preferences::scheduleSave()
{
    m_dirty = true;
    m_saveTimer.start();
}

bool Preferences::flush()
{
    // The timer is stopped and the flag cleared first, so a timeout that is still pending does not
    // write a second time; a later setValue marks the store dirty again.
    m_saveTimer.stop();
    m_dirty = false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
        ok = file.commit();
    }
    if (!ok)
        qCWarning(lcApp).noquote() << "preferences could not be written to" << m_path << file.errorString();
    // Kept so that persisted can still answer when nothing is dirty.
    m_lastSaveOk = ok;
    emit saved(ok);
    return ok;
}

QCoro::Task<bool> Preferences::persisted()
{
    // Written at once rather than by waiting for the save signal: a waiter on a signal of a
    // store that goes away first would never resume.
    if (m_dirty)
        flush();
    co_return m_lastSaveOk;
}
