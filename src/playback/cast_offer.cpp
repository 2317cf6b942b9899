/*
 * Reads the chooser's current source and the slot's open player to answer what may be cast or sent
 * to the outside web player. castAddress differs from address only in also accepting absolute
 * local paths, and candidates applies that same test to every source of the episode.
 */
#include "playback/cast_offer.h"
#include "core/app_config.h"
#include "core/toast.h"
#include "core/web_address.h"
#include "net/launchers.h"
#include "playback/episode_chooser.h"
#include "playback/stream_rules.h"
#include "playback/stream_slot.h"

#include <QDir>

CastOffer::CastOffer(EpisodeChooser *chooser, StreamSlot *slot, QObject *parent)
    : QObject(parent)
    , m_chooser(chooser)
    , m_slot(slot)
{
}

QString CastOffer::address() const
{
    const std::optional<Stream> &source = m_chooser->currentSource();
    return source && isWebAddress(source->file) ? source->file : QString();
}

// A local path in the episode's sources comes only from the library's own scan.
static bool castable(const QString &file)
{
    return isWebAddress(file) || QDir::isAbsolutePath(file);
}

QString CastOffer::castAddress() const
{
    const std::optional<Stream> &source = m_chooser->currentSource();
    return source && castable(source->file) ? source->file : QString();
}

QString CastOffer::type() const
{
    return m_chooser->currentSource() ? m_chooser->currentSource()->type : QString();
}

QVariantList CastOffer::candidates() const
{
    QVariantList out;
    for (const Stream &stream : m_chooser->sources().value_or(QList<Stream>())) {
        if (castable(stream.file))
            out.append(QVariantMap{{QStringLiteral("url"), stream.file}, {QStringLiteral("type"), stream.type}});
    }
    return out;
}

bool CastOffer::canCast() const
{
    if (m_chooser->currentSource())
        return true;
    // The toast is the only feedback when nothing is chosen; the caller just gets false.
    showPrimaryToast(QStringLiteral("Empty Source"));
    return false;
}

// A local file's path stays on this computer: only a web stream goes to the web player.
QString CastOffer::webStreamAddress() const
{
    const MpvPlayer *stream = m_slot->stream();
    // The open player's address wins when it is a web address; otherwise the chosen source's web
    // address is used, so a local file gives empty text and offersWebPlayer turns false.
    return stream && isWebAddress(stream->url()) ? stream->url() : address();
}

QString CastOffer::webPlayerAddress() const
{
    const QString subtitle = m_chooser->currentSubtitle() ? m_chooser->currentSubtitle()->file : QString();
    // The subtitle goes along as its file text, empty when no subtitle is current.
    return StreamRules::webPlayerAddress(AppConfig::text(QStringLiteral("webPlayerUrl")), webStreamAddress(), subtitle);
}

void CastOffer::playOnWeb() const
{
    if (offersWebPlayer())
        Launchers::instance()->openChromeSafariBrowser(webPlayerAddress());
}
