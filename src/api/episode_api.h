#pragma once
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>

/// Requests to the episode services; each answers what the REST utility answers, unchanged.
namespace EpisodeApi {
QCoro::Task<QJsonValue> getRecent(int page);
QCoro::Task<QJsonValue> getEpisodes(int number, QString slug);
QCoro::Task<QJsonValue> getSource(QString id);
QCoro::Task<QJsonValue> getEpisodesFromKaguya(QString mediaId);
QCoro::Task<QJsonValue> getSourcesFromKaguya(QString sourceEpisodeId, QString sourceMediaId, QString sourceId);
/// The stream-link service's address to play for an Enime source address.
QCoro::Task<QJsonValue> getStreamLink(QString sourceUrl);
/// The update metadata file.
QCoro::Task<QJsonValue> checkAppUpdateApi();

/// What the player's cover says when the episode service of a record's road has no address
/// (`enime`: the record has the Enime shape); empty when the service is configured.
[[nodiscard]] QString notConfiguredMessage(bool enime);
/// The same sentence for the setting `key`.
[[nodiscard]] QString notConfiguredMessage(const QString &key);
/// Why a request to the service of setting `key` gave `answer` instead of an object: not
/// configured, not reached, an error status, or an answer of another form.
[[nodiscard]] QString failureText(const QJsonValue &answer, const QString &key);
}
