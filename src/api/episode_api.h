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
}
