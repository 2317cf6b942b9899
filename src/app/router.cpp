#include "app/router.h"
#include "core/media_record.h"

#include <QJSValue>
#include <QJsonObject>

namespace {
const QString kPages = QStringLiteral("qrc:/qt/qml/Ketra/qml/pages/");

QVariantMap page(const QString &file, const QVariantMap &properties = {})
{
    return {{QStringLiteral("url"), kPages + file}, {QStringLiteral("properties"), properties}};
}

QVariantMap failure(const QString &error)
{
    return page(QStringLiteral("BuildFailurePage.qml"), {{QStringLiteral("error"), error}});
}

QVariant plain(const QVariant &value)
{
    return value.canConvert<QJSValue>() && value.userType() == qMetaTypeId<QJSValue>()
               ? value.value<QJSValue>().toVariant()
               : value;
}

}

// A record handle, or a new record made from a plain map (links, tests); the router keeps
// the records it makes for the run.
QObject *Router::recordOf(const QVariant &value) const
{
    const QVariant v = plain(value);
    if (auto *record = qobject_cast<MediaRecord *>(v.value<QObject *>()))
        return record;
    if (v.typeId() == QMetaType::QVariantMap) {
        m_made.append(MediaRecord::create(QJsonObject::fromVariantMap(v.toMap())));
        return m_made.last().data();
    }
    return nullptr;
}

Router::Router(QObject *parent)
    : QObject(parent)
{
}

QVariantMap Router::resolve(const QString &name, const QVariant &argument) const
{
    if (name == QLatin1String("ketra://home"))
        return page(QStringLiteral("HomeRoutePage.qml"));
    if (name == QLatin1String("ketra://search"))
        return page(QStringLiteral("SearchPage.qml"));
    if (name == QLatin1String("ketra://anime/detail")) {
        QObject *record = recordOf(argument);
        if (!record)
            return failure(QStringLiteral("type 'Null' is not a subtype of type 'Map<String, dynamic>'"));
        return page(QStringLiteral("AnimeDetailPage.qml"), {{QStringLiteral("record"), QVariant::fromValue(record)}});
    }
    if (name == QLatin1String("ketra://anime/player")) {
        const QVariant arg = plain(argument);
        const QVariantMap map = arg.toMap();
        QObject *record = arg.typeId() == QMetaType::QVariantMap ? recordOf(map.value(QStringLiteral("data"))) : nullptr;
        if (!record)
            return failure(QStringLiteral("Null check operator used on a null value: the player needs \"data\""));
        const int pos = map.value(QStringLiteral("pos")).isValid() ? map.value(QStringLiteral("pos")).toInt() : 0;
        // The video takes the window at once, as in a desktop player: while pages slide, every
        // frame holds back the answers that lead to the stream.
        QVariantMap player = page(QStringLiteral("PlayerPage.qml"),
                                  {{QStringLiteral("record"), QVariant::fromValue(record)}, {QStringLiteral("pos"), pos}});
        player.insert(QStringLiteral("atOnce"), true);
        return player;
    }
    return {};
}

bool Router::push(const QString &name, const QVariant &argument)
{
    const QVariantMap target = resolve(name, argument);
    if (target.isEmpty())
        return false;
    emit pushRequested(name, target.value(QStringLiteral("url")).toString(),
                       target.value(QStringLiteral("properties")).toMap(), target.value(QStringLiteral("atOnce")).toBool());
    return true;
}

void Router::pop()
{
    emit popRequested();
}
