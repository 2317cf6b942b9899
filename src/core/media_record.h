#pragma once
#include <QEnableSharedFromThis>
#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class MediaRecord;
using MediaRecordPtr = QSharedPointer<MediaRecord>;

/// One anime as a string-keyed JSON object, shared by handle: the card, the player and the
/// history hold the same instance, and a key written by one is seen by all.
class MediaRecord : public QObject, public QEnableSharedFromThis<MediaRecord>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the data layer")
    /// The whole record, for bindings in views.
    Q_PROPERTY(QVariantMap data READ data NOTIFY changed)

public:
    /// A new shared record; views get the raw handle, owners keep the shared pointer.
    static MediaRecordPtr create(const QJsonObject &json = {});
    /// The shared pointer of a handle that views passed back.
    static MediaRecordPtr fromHandle(QObject *handle);

    [[nodiscard]] const QJsonObject &json() const { return m_json; }
    [[nodiscard]] QJsonValue value(const QString &key) const { return m_json.value(key); }
    [[nodiscard]] bool has(const QString &key) const { return m_json.contains(key); }
    void set(const QString &key, const QJsonValue &value);
    [[nodiscard]] QVariantMap data() const { return m_json.toVariantMap(); }
    Q_INVOKABLE QVariant get(const QString &key) const { return m_json.value(key).toVariant(); }
    Q_INVOKABLE bool contains(const QString &key) const { return m_json.contains(key); }

signals:
    void changed();

private:
    explicit MediaRecord(const QJsonObject &json);
    QJsonObject m_json;
};

Q_DECLARE_METATYPE(MediaRecordPtr)
