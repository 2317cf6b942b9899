#pragma once
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

/// The detail page's list button and its editor: the viewer's entry of one title, and the
/// changes the editor sends (SaveMediaListEntry, DeleteMediaListEntry).
class ListEditorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(bool listed READ listed NOTIFY entryChanged)
    Q_PROPERTY(QString status READ status NOTIFY entryChanged)
    Q_PROPERTY(int progress READ progress NOTIFY entryChanged)
    Q_PROPERTY(double score READ score NOTIFY entryChanged)
    Q_PROPERTY(int episodes READ episodes NOTIFY recordChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY entryChanged)

public:
    explicit ListEditorState(QObject *parent = nullptr);

    [[nodiscard]] QObject *record() const { return m_record; }
    void setRecord(QObject *record);
    [[nodiscard]] bool listed() const { return m_entry.contains(QStringLiteral("id")); }
    [[nodiscard]] QString status() const { return m_entry.value(QStringLiteral("status")).toString(); }
    [[nodiscard]] int progress() const { return m_entry.value(QStringLiteral("progress")).toInt(); }
    [[nodiscard]] double score() const { return m_entry.value(QStringLiteral("score")).toDouble(); }
    /// The title's episode count; 0 while unknown.
    [[nodiscard]] int episodes() const;
    /// "ADD TO LIST", or the entry's status and progress ("WATCHING 7/12").
    [[nodiscard]] QString buttonText() const;

    /// The editor's largest score in a score format, and its step.
    Q_INVOKABLE static double maxScore(const QString &format);
    Q_INVOKABLE static double scoreStep(const QString &format);
    /// The status's name on screen ("CURRENT" → "Watching", "PLANNING" → "Plan to watch").
    Q_INVOKABLE static QString statusName(const QString &status);
    /// Every status the editor offers, in its order.
    Q_INVOKABLE static QStringList statuses();

    /// Edits a title whose entry is known already (a row of a list): the editor shows it at once.
    void edit(QObject *record, const QJsonObject &entry);
    /// Reads the viewer's entry of the title.
    Q_INVOKABLE void load();
    /// Sends the editor's values.
    Q_INVOKABLE void save(const QString &status, int progress, double score);
    /// Removes the entry (the view asked for confirmation).
    Q_INVOKABLE void remove();

    QCoro::Task<> fetch();
    QCoro::Task<> send(QString status, int progress, double score);
    QCoro::Task<> sendRemoval();

signals:
    void recordChanged();
    void entryChanged();

private:
    [[nodiscard]] int mediaId() const;
    void setEntry(const QJsonObject &entry);

    QObject *m_record = nullptr;
    QJsonObject m_entry;
};
