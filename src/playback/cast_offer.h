#pragma once
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class EpisodeChooser;
class StreamSlot;

/// What the player offers to send elsewhere: the current stream to a renderer (its address, type
/// and the episode's other streams) and the link to the outside web player.
class CastOffer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page state")
    /// The current stream's address (the casting dialog's input); empty unless http or https.
    Q_PROPERTY(QString address READ address NOTIFY changed)
    /// What a cast sends: the current stream's http(s) address, or the local library file's path
    /// (which only the cast relay serves); empty without one.
    Q_PROPERTY(QString castAddress READ castAddress NOTIFY changed)
    /// The current stream's type ("hls", "dash", "mp4" or a MIME type); empty without one.
    Q_PROPERTY(QString type READ type NOTIFY changed)
    /// The outside web player's address for the current stream and subtitle.
    Q_PROPERTY(QString webPlayerAddress READ webPlayerAddress NOTIFY changed)
    /// "Playing On Web" is offered: the stream is a web address the page can play.
    Q_PROPERTY(bool offersWebPlayer READ offersWebPlayer NOTIFY changed)

public:
    CastOffer(EpisodeChooser *chooser, StreamSlot *slot, QObject *parent = nullptr);

    [[nodiscard]] QString address() const;
    [[nodiscard]] QString castAddress() const;
    [[nodiscard]] QString type() const;
    [[nodiscard]] QString webPlayerAddress() const;
    [[nodiscard]] bool offersWebPlayer() const { return !webStreamAddress().isEmpty(); }
    /// True when there is a stream to cast; otherwise shows "Empty Source".
    Q_INVOKABLE bool canCast() const;
    /// The episode's http(s) streams and local files as {url, type}: what the casting dialog may
    /// send instead.
    [[nodiscard]] Q_INVOKABLE QVariantList candidates() const;
    /// Opens the current stream in the outside web player.
    Q_INVOKABLE void playOnWeb() const;

signals:
    void changed();

private:
    [[nodiscard]] QString webStreamAddress() const;

    EpisodeChooser *m_chooser;
    StreamSlot *m_slot;
};
