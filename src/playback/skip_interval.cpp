/*
 * Gives the words of the skip button: each kind's name, and a label that adds a warning when the
 * interval is not trusted.
 */
#include "playback/skip_interval.h"

QString skipKindName(SkipKind kind)
{
    switch (kind) {
    case SkipKind::Opening:
        return QStringLiteral("opening");
    case SkipKind::Ending:
        return QStringLiteral("ending");
    case SkipKind::Recap:
        return QStringLiteral("recap");
    case SkipKind::Preview:
        return QStringLiteral("preview");
    }
    // Reached only for a value outside the four named kinds; it gives an empty name.
    return {};
}

QString SkipInterval::label() const
{
    const QString text = QStringLiteral("Skip ") + skipKindName(kind);
    return trusted ? text : text + QStringLiteral(" (may be off)");
}
