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

public:
    /// A new shared record; views get the raw handle, owners keep the shared pointer.
    static MediaRecordPtr create(const QJsonObject &json = {});
    /// The shared pointer of a handle that views passed back.
    static MediaRecordPtr fromHandle(QObject *handle);

    [[nodiscard]] const QJsonObject &json() const { return m_json; }
    [[nodiscard]] QJsonValue value(const QString &key) const { return m_json.value(key); }
    [[nodiscard]] bool has(const QString &key) const { return m_json.contains(key); }
    void set(const QString &key, const QJsonValue &value);

signals:
    void changed();

private:
    explicit MediaRecord(const QJsonObject &json);
    QJsonObject m_json;
};

Q_DECLARE_METATYPE(MediaRecordPtr)
