#pragma once
#include "core/record_follower.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

/// What one page of the airing carousel shows of its AniList media: the banner, the native
/// title and the colour of the title's shadow. An entry without a native title (or with a
/// colour that is no hex text) cannot be built and gives a build error instead.
class CarouselPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The page's record (a MediaRecord handle).
    Q_PROPERTY(QObject *record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString banner READ banner NOTIFY contentChanged)
    Q_PROPERTY(QString nativeTitle READ nativeTitle NOTIFY contentChanged)
    /// The shadow colour read from "color"; invalid when "color" is null (the view then uses
    /// the theme's primary colour).
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY contentChanged)
    Q_PROPERTY(QString buildError READ buildError NOTIFY contentChanged)
    Q_PROPERTY(QString buildStack READ buildStack NOTIFY contentChanged)

public:
    explicit CarouselPageState(QObject *parent = nullptr);

    [[nodiscard]] QObject *record() const { return m_follower.record(); }
    void setRecord(QObject *record);
    [[nodiscard]] QString banner() const { return m_banner; }
    [[nodiscard]] QString nativeTitle() const { return m_nativeTitle; }
    [[nodiscard]] QColor shadowColor() const { return m_shadowColor; }
    [[nodiscard]] QString buildError() const { return m_buildError; }
    [[nodiscard]] QString buildStack() const { return m_buildStack; }

signals:
    void recordChanged();
    void contentChanged();

private:
    void rebuild();

    RecordFollower m_follower;
    QString m_banner, m_nativeTitle, m_buildError, m_buildStack;
    QColor m_shadowColor;
};
