#pragma once
#include "pages/tracker_compare_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The state of "Compare with MyAnimeList" (signed in to both): the titles whose entries differ,
/// and copying either side to the other, one row or all of them. A copy goes through the
/// trackers' outboxes like any edit, and its row leaves the list.
class TrackerCompareState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY loadingChanged)
    Q_PROPERTY(TrackerCompareModel *rows READ rows CONSTANT)

public:
    explicit TrackerCompareState(QObject *parent = nullptr);

    /// Whether both trackers are signed in.
    [[nodiscard]] bool available() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] TrackerCompareModel *rows() { return &m_model; }

    /// Reads both lists and compares them.
    Q_INVOKABLE void loadData();
    QCoro::Task<> load();
    /// Makes MyAnimeList hold AniList's side of `row`.
    Q_INVOKABLE void copyToMal(int row);
    /// Makes AniList hold MyAnimeList's side of `row`.
    Q_INVOKABLE void copyToAnilist(int row);
    Q_INVOKABLE void copyAllToMal();
    Q_INVOKABLE void copyAllToAnilist();
    /// Sends the copies of `rows` one way, in order, and takes those rows off the list.
    QCoro::Task<> copy(QList<int> rows, bool toMal);

signals:
    void availableChanged();
    void loadingChanged();

private:
    TrackerCompareModel m_model;
    bool m_loading = false;
    QString m_error;
};
