#pragma once
#include "core/media_record.h"

#include <QMetaObject>
#include <QPointer>
#include <functional>

/// Follows one MediaRecord for a view state: connects to the record's change signal, lets go of
/// the previous record's signal when another one is set, and never keeps a record alive.
class RecordFollower
{
public:
    /// `onChange` runs whenever the followed record changes; `context` ends the connection with it.
    RecordFollower(QObject *context, std::function<void()> onChange);
    ~RecordFollower();
    RecordFollower(const RecordFollower &) = delete;
    RecordFollower &operator=(const RecordFollower &) = delete;

    /// Follows `handle` (a MediaRecord, or anything else for none). False when it is the record
    /// already followed, so nothing changed.
    bool follow(QObject *handle);
    [[nodiscard]] MediaRecord *record() const { return m_record.data(); }

private:
    QObject *m_context;
    std::function<void()> m_onChange;
    QPointer<MediaRecord> m_record;
    QMetaObject::Connection m_connection;
};
