#pragma once
#include "api/episode_source.h"

/// A source reached over the web: its subtitle files are fetched like its answers, and only
/// from http or https addresses.
class ServiceSource : public EpisodeSource
{
public:
    QCoro::Task<QString> subtitleText(Subtitle subtitle) override;

    /// A field of an answer as text: numbers in decimal, absent and null as nothing.
    [[nodiscard]] static QString text(const QJsonObject &object, const char *key);
};
