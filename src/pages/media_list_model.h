#pragma once
#include "core/media_record.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QList>
#include <QtQml/qqmlregistration.h>

/// The records a grid of cards shows, in order; each row hands its shared record to a card.
class MediaListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the page states")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordRole = Qt::UserRole + 1,  ///< "record": the MediaRecord handle
    };

    explicit MediaListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_records.size()); }
    [[nodiscard]] const QList<MediaRecordPtr> &records() const { return m_records; }
    /// The record handle at `row` (null outside the list).
    Q_INVOKABLE QObject *recordAt(int row) const;

    /// Drops every record and shows `items` instead (each a JSON object).
    void replace(const QJsonArray &items);
    /// Adds `items` at the end.
    void append(const QJsonArray &items);
    void clear();

signals:
    void countChanged();

private:
    static QList<MediaRecordPtr> recordsOf(const QJsonArray &items);
    QList<MediaRecordPtr> m_records;
};
