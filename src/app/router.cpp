/*
 * Maps route names to QML page URLs and their properties, and turns pushes into signals for the
 * QML navigator. Home and search need no record. Detail and player need a MediaRecord handle;
 * without one they lead to the build-failure page with an error text. An unknown name resolves to
 * an empty URL, which push reports as false.
 */
#include "app/router.h"

namespace {
const QString kPages = QStringLiteral("qrc:/qt/qml/Ketra/qml/pages/");

RouteTarget page(const QString &file, const QVariantMap &properties = {})
{
    return {kPages + file, properties};
}

RouteTarget failure(const QString &error)
{
    return page(QStringLiteral("BuildFailurePage.qml"), {{QStringLiteral("error"), error}});
}
}

Router::Router(QObject *parent)
    : QObject(parent)
{
}

RouteTarget Router::resolve(const QString &name, QObject *handle, int pos) const
{
    if (name == QLatin1String("ketra://home"))
        return page(QStringLiteral("HomeRoutePage.qml"));
    if (name == QLatin1String("ketra://search"))
        return page(QStringLiteral("SearchPage.qml"));
    // qobject_cast gives null for an object of any other type, so a wrong handle is treated like a
    // missing one.
    auto *record = qobject_cast<MediaRecord *>(handle);
    if (name == QLatin1String("ketra://anime/detail")) {
        if (!record)
            return failure(QStringLiteral("type 'Null' is not a subtype of type 'Map<String, dynamic>'"));
        return page(QStringLiteral("AnimeDetailPage.qml"), {{QStringLiteral("record"), QVariant::fromValue<QObject *>(record)}});
    }
    if (name == QLatin1String("ketra://anime/player")) {
        if (!record)
            return failure(QStringLiteral("Null check operator used on a null value: the player needs \"data\""));
        // The video takes the window at once, as in a desktop player: while pages slide, every
        // frame holds back the answers that lead to the stream.
        RouteTarget player = page(QStringLiteral("PlayerPage.qml"),
                                  {{QStringLiteral("record"), QVariant::fromValue<QObject *>(record)}, {QStringLiteral("pos"), pos}});
        player.atOnce = true;
        return player;
    }
    return {};
}

bool Router::push(const QString &name, QObject *record, int pos)
{
    const RouteTarget target = resolve(name, record, pos);
    if (target.url.isEmpty())
        return false;
    emit pushRequested(name, target.url, target.properties, target.atOnce);
    return true;
}

bool Router::push(const QString &name, const QJsonObject &json)
{
    // The page only receives a raw QObject pointer, so m_made keeps the new record alive for as
    // long as the router lives.
    m_made.append(MediaRecord::create(json));
    return push(name, m_made.last().data());
}

void Router::pop()
{
    emit popRequested();
}
