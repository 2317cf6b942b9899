#pragma once
#include "pages/list_editor_state.h"
#include "pages/list_entry_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// The state of the Library tab's lists section: the viewer's lists by status with their
/// counts, then the custom lists under their own names, and the entries of the chosen one.
/// AniList's when signed in there; signed in to MyAnimeList only, MyAnimeList's list mapped to
/// the catalogue. Signed out of both, it holds nothing.
class LibraryPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY loadingChanged)
    Q_PROPERTY(QVariantList lists READ lists NOTIFY listsChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY listsChanged)
    Q_PROPERTY(ListEntryModel *entries READ entries CONSTANT)
    Q_PROPERTY(QString tracker READ tracker NOTIFY trackerChanged)

public:
    explicit LibraryPageState(QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    /// A change of the account's list waits to be read (the reload comes shortly after it).
    [[nodiscard]] bool reloadPending() const { return m_reloadTimer.isActive() || m_reloadAfterLoad; }
    [[nodiscard]] QString error() const { return m_error; }
    /// One map a list: "status" (the status, or "custom:" and the name of a custom list), "name"
    /// ("Watching", ..., a custom list's own), "count" and "custom"; the statuses first.
    [[nodiscard]] QVariantList lists() const;
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &status);
    [[nodiscard]] ListEntryModel *entries() { return &m_model; }
    /// The tracker whose lists are shown: "AniList", "MyAnimeList", or empty when signed out of both.
    [[nodiscard]] QString tracker() const;

    /// Sets `editor` to the entry of `row` of the chosen list, shown at once.
    Q_INVOKABLE void edit(ListEditorState *editor, int row);
    /// Reads the lists (network first).
    Q_INVOKABLE void loadData();
    QCoro::Task<> load();
    /// Takes a list answer: groups as AnilistAccount::loadListGroups gives them. Rows already
    /// shown stay until the answer replaces them, so a reload never empties the list.
    void setGroups(const QJsonArray &groups);

signals:
    void loadingChanged();
    void listsChanged();
    void trackerChanged();

private:
    void clear();
    /// Signed in or out of a tracker: the lists are the other one's now, or nobody's.
    void trackersChanged();
    /// The groups of the tracker in force; nothing when unreadable.
    QCoro::Task<std::optional<QJsonArray>> loadGroups();
    /// Reads the lists again after a change of the account's list.
    void reload();

    ListEntryModel m_model;
    QHash<QString, QList<QJsonObject>> m_byStatus;
    QStringList m_customLists;
    QString m_status = QStringLiteral("CURRENT");
    QString m_error;
    QString m_shownTracker;
    QTimer m_reloadTimer;
    bool m_loading = false;
    /// Counts sign-outs: a load begun before the latest one drops its answer.
    int m_generation = 0;
    bool m_reloadAfterLoad = false;
};
