#pragma once
#include "playback/skip_interval.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// The intervals of the episode playing, as the seek bar tints them.
class SkipSegmentModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the episode's skips")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        /// Where the interval starts, in seconds.
        StartRole = Qt::UserRole + 1,
        /// Where it ends, in seconds.
        EndRole,
        /// "opening", "ending", "recap" or "preview".
        KindRole,
        /// False for a service's interval measured on an episode of another length.
        TrustedRole,
        /// The button's words for it ("Skip opening").
        LabelRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] const QList<SkipInterval> &intervals() const { return m_intervals; }
    /// Replaces the rows when they differ.
    void setIntervals(const QList<SkipInterval> &intervals);

signals:
    void countChanged();

private:
    QList<SkipInterval> m_intervals;
};
