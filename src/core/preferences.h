#pragma once
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

/// The key-value preferences store: a JSON file in the user's config directory. Changes apply
/// in memory at once and reach the disk in a later turn of the event loop.
class Preferences : public QObject
{
    Q_OBJECT

public:
    /// Opens the store; a file that cannot be read or parsed is moved aside and an empty store used.
    explicit Preferences(const QString &path, QObject *parent = nullptr);
    /// Writes what is still pending, so that no change is lost and no waiter is left behind.
    ~Preferences() override;
    /// "preferences.json" in the XDG config directory of the application.
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] bool contains(const QString &key) const { return m_values.contains(key); }
    [[nodiscard]] QJsonValue value(const QString &key) const { return m_values.value(key); }
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    /// Completes once every change made so far is on disk; answers whether the write worked.
    QCoro::Task<bool> persisted();
    /// Writes now; answers whether it worked.
    bool flush();
    [[nodiscard]] QString path() const { return m_path; }

signals:
    void saved(bool ok);

private:
    void load();
    void scheduleSave();

    QString m_path;
    QJsonObject m_values;
    QTimer m_saveTimer;
    bool m_dirty = false;
    bool m_lastSaveOk = true;
};
