#pragma once
#include "core/latest_answer.h"
#include "core/media_record.h"
#include "pages/detail_models.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

/// The detail page of one anime: what it shows of its record (facts, intro, links), the header
/// that follows the scroll, and the paged characters with their voice actors. A record whose
/// "title" is no object or whose "status" is no text cannot be shown: `buildError` says why.
class AnimeDetailPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The page's record (a MediaRecord handle); the page only reads it.
    Q_PROPERTY(QObject *record READ record WRITE setRecord NOTIFY recordChanged)
    /// Why the page cannot be built from its record, and where that was found; empty when it can.
    Q_PROPERTY(QString buildError READ buildError NOTIFY recordChanged)
    Q_PROPERTY(QString buildStack READ buildStack NOTIFY recordChanged)
    Q_PROPERTY(QString title READ title NOTIFY recordChanged)
    Q_PROPERTY(QString cover READ cover NOTIFY recordChanged)
    Q_PROPERTY(QString status READ status NOTIFY recordChanged)
    Q_PROPERTY(QString siteUrl READ siteUrl NOTIFY recordChanged)
    /// The synopsis as HTML; empty when the record has none.
    Q_PROPERTY(QString description READ description NOTIFY recordChanged)
    /// "Anilist" (the link) and the other facts, "null" when missing.
    Q_PROPERTY(DetailFactsModel *facts READ facts CONSTANT)
    /// Whether the record has "externalLinks"; the links section exists only then.
    Q_PROPERTY(bool hasLinks READ hasLinks NOTIFY recordChanged)
    /// The external and streaming links.
    Q_PROPERTY(DetailLinksModel *links READ links CONSTANT)

    /// Header progress: scroll offset ÷ 96, at most 1.
    Q_PROPERTY(qreal progress READ progress NOTIFY headerChanged)
    Q_PROPERTY(qreal titleOpacity READ progress NOTIFY headerChanged)
    /// 0.87 × progress, or 0 while the progress is below 0.2.
    Q_PROPERTY(qreal headerFillOpacity READ headerFillOpacity NOTIFY headerChanged)
    /// The theme's background colour at `headerFillOpacity`.
    Q_PROPERTY(QColor headerFill READ headerFill NOTIFY headerChanged)
    /// The header buttons' colour: the theme's background at progress 0, the page background at 1.
    Q_PROPERTY(QColor buttonFill READ buttonFill NOTIFY headerChanged)
    /// The header blurs what lies behind it while the progress is above 0.1.
    Q_PROPERTY(bool headerBlur READ headerBlur NOTIFY headerChanged)

    /// There is a characters answer: the section exists only then.
    Q_PROPERTY(bool hasCharacters READ hasCharacters NOTIFY charactersChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY charactersChanged)
    Q_PROPERTY(bool hasNextPage READ hasNextPage NOTIFY charactersChanged)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY charactersChanged)
    Q_PROPERTY(bool nextEnabled READ hasNextPage NOTIFY charactersChanged)
    /// The tiles of the shown characters page, in answer order.
    Q_PROPERTY(DetailCharactersModel *characterTiles READ characterTiles CONSTANT)
    /// Why the last characters request failed ("Cannot reach AniList"); empty after an answer.
    Q_PROPERTY(QString charactersError READ charactersError NOTIFY charactersChanged)

public:
    static constexpr qreal kHeaderRange = 96;
    static inline const QString kScreenPrefix = QStringLiteral("D - ");
    static inline const QString kNoRecord = QStringLiteral("The detail page has no record to show");

    explicit AnimeDetailPageState(QObject *parent = nullptr);

    [[nodiscard]] QObject *record() const { return m_record.data(); }
    void setRecord(QObject *handle);
    [[nodiscard]] QString buildError() const { return m_buildError; }
    [[nodiscard]] QString buildStack() const { return m_buildStack; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString cover() const;
    [[nodiscard]] QString status() const { return text(QStringLiteral("status")); }
    [[nodiscard]] QString siteUrl() const { return text(QStringLiteral("siteUrl")); }
    [[nodiscard]] QString description() const { return text(QStringLiteral("description")); }
    [[nodiscard]] DetailFactsModel *facts() const { return m_facts; }
    [[nodiscard]] bool hasLinks() const;
    [[nodiscard]] DetailLinksModel *links() const { return m_links; }

    [[nodiscard]] qreal progress() const { return m_progress; }
    [[nodiscard]] qreal headerFillOpacity() const;
    [[nodiscard]] QColor headerFill() const;
    [[nodiscard]] QColor buttonFill() const;
    [[nodiscard]] bool headerBlur() const { return m_progress > 0.1; }

    /// The "Media" object of the last characters answer; none after a failure or an answer without data.
    [[nodiscard]] const std::optional<QJsonObject> &characters() const { return m_characters; }
    [[nodiscard]] bool hasCharacters() const { return m_characters.has_value(); }
    [[nodiscard]] int currentPage() const;
    [[nodiscard]] bool hasNextPage() const;
    [[nodiscard]] bool previousEnabled() const { return hasCharacters() && currentPage() > 1; }
    [[nodiscard]] DetailCharactersModel *characterTiles() const { return m_tiles; }
    [[nodiscard]] QString charactersError() const { return m_charactersError; }

    /// A scroll update of the content: offsets of 0 or more set the progress, negative ones
    /// (overscroll at the top) leave it.
    Q_INVOKABLE void scrolled(qreal offset);
    /// Asks for characters page `page` of the record; the shown page stays until the answer,
    /// which replaces it, or removes it when the answer has no data.
    QCoro::Task<> fetchCharacters(int page = 1);
    /// The pager's arrows: nothing on the first page (previous) or the last one (next).
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    /// The error view's "Retry": asks again for the page whose request failed.
    Q_INVOKABLE void retryCharacters();
    /// "ADD TO LIST": not there yet.
    Q_INVOKABLE void addToList();
    /// A route above the page was closed: the screen name becomes "D - " and the title.
    void returnNotification();

    /// Why a record cannot be shown here ("title" must be an object, "status" a text); empty when it can.
    [[nodiscard]] static QString validate(const QJsonObject &record);
    /// One characters edge as the tile shows it (a row of DetailCharactersModel).
    [[nodiscard]] static DetailCharacter characterTile(const QJsonObject &edge);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void recordChanged();
    void headerChanged();
    void charactersChanged();

private:
    [[nodiscard]] QJsonObject json() const;
    [[nodiscard]] QString text(const QString &key) const;
    [[nodiscard]] QJsonObject pageInfo() const;
    void setCharacters(std::optional<QJsonObject> media, QString error = {});
    void fillRecordRows();

    MediaRecordPtr m_record;
    QString m_buildError, m_buildStack;
    qreal m_progress = 0;
    std::optional<QJsonObject> m_characters;
    QString m_charactersError;
    int m_failedPage = 1;
    DetailFactsModel *m_facts;
    DetailLinksModel *m_links;
    DetailCharactersModel *m_tiles;
    LatestAnswer m_latest{this};
};
