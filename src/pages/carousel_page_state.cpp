/*
 * Builds what one carousel page shows from the record it follows. setRecord hands the record to
 * the follower, and both setRecord and the callback given to the follower call rebuild. rebuild
 * clears every output, then reads the native title, the colour and the banner. A thrown error
 * becomes buildError and buildStack instead. Listeners hear recordChanged only when the follower
 * takes the record, and contentChanged after every rebuild.
 */
#include "pages/carousel_page_state.h"
#include "core/guard.h"
#include "core/hex_color.h"

#include <QJsonObject>

CarouselPageState::CarouselPageState(QObject *parent)
    : QObject(parent)
    , m_follower(this, [this] { rebuild(); })
{
}

void CarouselPageState::setRecord(QObject *record)
{
    if (!m_follower.follow(record))
        return;
    emit recordChanged();
    rebuild();
}

void CarouselPageState::rebuild()
{
    // Everything is cleared first, so a failed build or a null record keeps nothing of the
    // previous record.
    m_banner = m_nativeTitle = m_buildError = m_buildStack = QString();
    m_shadowColor = QColor();
    if (const MediaRecord *record = m_follower.record()) {
        try {
            // A missing or non-object "title" reads as an empty object, so every shape without a
            // native string ends at the throw below.
            const QJsonValue native = record->value(QStringLiteral("title")).toObject().value(QStringLiteral("native"));
            if (!native.isString())
                throw KetraError(QStringLiteral("the carousel entry has no native title (\"title\", \"native\")"));
            const QJsonValue color = record->value(QStringLiteral("color"));
            // The colour is parsed before the title is stored, so a throw from HexColor leaves the
            // title and banner empty too; a non-string colour leaves m_shadowColor invalid.
            if (color.isString())
                m_shadowColor = QColor::fromRgba(HexColor::fromHex(color.toString()));
            m_nativeTitle = native.toString();
            m_banner = record->value(QStringLiteral("bannerImage")).toString();
        } catch (const KetraError &e) {
            m_buildError = QString::fromUtf8(e.what());
            // KetraError carries its own stack; other exceptions get one captured here.
            m_buildStack = e.stackTrace();
        } catch (const std::exception &e) {
            m_buildError = QString::fromUtf8(e.what());
            m_buildStack = captureStackTrace();
        }
    }
    // Emitted even with no record, so the view sees the cleared values.
    emit contentChanged();
}
