#include "pages/carousel_page_state.h"
#include "core/guard.h"
#include "core/hex_color.h"

#include <QJsonObject>

CarouselPageState::CarouselPageState(QObject *parent)
    : QObject(parent)
{
}

void CarouselPageState::setRecord(QObject *record)
{
    auto *typed = qobject_cast<MediaRecord *>(record);
    if (m_record == typed && typed)
        return;
    if (m_record)
        disconnect(m_record, nullptr, this, nullptr);
    m_record = typed;
    if (m_record)
        connect(m_record, &MediaRecord::changed, this, &CarouselPageState::rebuild);
    emit recordChanged();
    rebuild();
}

QVariantMap CarouselPageState::routeArgument() const
{
    if (!m_record)
        return {};
    return {{QStringLiteral("data"), QVariant::fromValue<QObject *>(m_record.data())}};
}

void CarouselPageState::rebuild()
{
    m_banner = m_nativeTitle = m_buildError = m_buildStack = QString();
    m_shadowColor = QColor();
    if (m_record) {
        try {
            const QJsonValue native = m_record->value(QStringLiteral("title")).toObject().value(QStringLiteral("native"));
            if (!native.isString())
                throw KetraError(QStringLiteral("the carousel entry has no native title (\"title\", \"native\")"));
            const QJsonValue color = m_record->value(QStringLiteral("color"));
            if (color.isString())
                m_shadowColor = QColor::fromRgba(HexColor::fromHex(color.toString()));
            m_nativeTitle = native.toString();
            m_banner = m_record->value(QStringLiteral("bannerImage")).toString();
        } catch (const KetraError &e) {
            m_buildError = QString::fromUtf8(e.what());
            m_buildStack = e.stackTrace();
        } catch (const std::exception &e) {
            m_buildError = QString::fromUtf8(e.what());
            m_buildStack = captureStackTrace();
        }
    }
    emit contentChanged();
}
