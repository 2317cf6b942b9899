#pragma once
#include "core/media_record.h"
#include "playback/selector_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// What the player screen shows of its record: title, cover, description, the small labels and
/// the genre chips.
class RecordProfile : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page state")
    /// The record's title, cover and HTML description.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    /// The small labels: text, with the tone ("primary", "blue", "pink", "red") as name.
    Q_PROPERTY(SelectorModel *labels READ labels CONSTANT)
    /// The genre chips: text.
    Q_PROPERTY(SelectorModel *genres READ genres CONSTANT)

public:
    explicit RecordProfile(QObject *parent = nullptr);

    /// Shows `record` (null shows nothing).
    void show(const MediaRecordPtr &record);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString cover() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] SelectorModel *labels() const { return m_labels; }
    [[nodiscard]] SelectorModel *genres() const { return m_genres; }

signals:
    void changed();

private:
    [[nodiscard]] QList<SelectorRow> labelRows() const;

    MediaRecordPtr m_record;
    SelectorModel *m_labels;
    SelectorModel *m_genres;
};
