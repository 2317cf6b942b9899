/*
 * Holds at most one connection to a record's change signal. follow swaps both the connection and
 * the QPointer, the destructor disconnects, and the QPointer reads null once the record is
 * destroyed.
 */
#include "core/record_follower.h"

RecordFollower::RecordFollower(QObject *context, std::function<void()> onChange)
    : m_context(context)
    , m_onChange(std::move(onChange))
{
}

RecordFollower::~RecordFollower()
{
    QObject::disconnect(m_connection);
}

bool RecordFollower::follow(QObject *handle)
{
    auto *record = qobject_cast<MediaRecord *>(handle);
    // The same record again keeps the existing connection and answers false; a handle that is not
    // a record always clears to none and answers true.
    if (record && record == m_record)
        return false;
    QObject::disconnect(m_connection);
    m_record = record;
    if (m_record)
        m_connection = QObject::connect(m_record, &MediaRecord::changed, m_context, [this] { m_onChange(); });
    return true;
}
