#pragma once
#include <QJsonObject>
#include <QStringList>

/// What the app left in the services' request log and in its analytics log.
namespace AppRecords {
/// The GraphQL "variables" of one logged catalogue request.
[[nodiscard]] QJsonObject variablesOf(const QJsonObject &request);
/// Field `field` of each analytics entry of kind `kind` so far, in order.
[[nodiscard]] QStringList analytics(const QString &kind, const QString &field);
/// The screen names the app reported so far, in order.
[[nodiscard]] QStringList screenNames();
}
