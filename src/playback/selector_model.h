#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// One row of a selector list or of the player profile.
struct SelectorRow {
    /// What the row is: a selector row's list ("providers", ...), a label's tone; may be empty.
    QString name;
    /// The text shown: a cell's label, a selector row's title, a label or genre.
    QString text;
    /// The text at the right: a cell's extra part, a selector row's current choice.
    QString detail;
    /// The row is waiting for its list.
    bool busy = false;
    /// The selector the row opens (EpisodeChooser::Selector); -1 for none.
    int selector = -1;
    /// Loading the row's list failed; a tap repeats it.
    bool failed = false;
    /// A cell of the choice in force (the episode playing, the stream open, ...).
    bool current = false;
    /// An episode's cell whose episode was watched.
    bool watched = false;

    bool operator==(const SelectorRow &) const = default;
};

/// The rows of a selector sheet or of the player profile. A new set of rows changes the rows
/// in place: views keep their delegates and see only what changed.
class SelectorModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player controller")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    /// The row of the choice in force; -1 when no row is.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)

public:
    enum Role {
        /// SelectorRow::name.
        NameRole = Qt::UserRole + 1,
        /// SelectorRow::text.
        TextRole,
        /// SelectorRow::detail.
        DetailRole,
        /// SelectorRow::busy.
        BusyRole,
        /// SelectorRow::failed.
        FailedRole,
        /// SelectorRow::selector.
        SelectorRole,
        /// SelectorRow::current.
        CurrentRole,
        /// SelectorRow::watched.
        WatchedRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<SelectorRow> &rows() const { return m_rows; }
    [[nodiscard]] int currentRow() const;
    /// Replaces the rows: changed ones in place, the surplus removed or added at the end.
    void setRows(const QList<SelectorRow> &rows);

signals:
    void countChanged();
    void currentRowChanged();

private:
    QList<SelectorRow> m_rows;
};
