/*
 * Folds release titles for comparison and joins the folded title, season and year into a series
 * key; a title without letters or digits yields an empty key.
 */
#include "library/series_key.h"

QString foldedTitle(QStringView title)
{
    QString out;
    out.reserve(title.size());
    bool gap = false;
    for (QChar c : title) {
        if (c.isLetterOrNumber()) {
            if (gap && !out.isEmpty())
                out += u' ';
            out += c.toLower();
            gap = false;
        } else if (c != u'\'') {
            gap = true;
        }
    }
    return out;
}

QString seriesKey(const ReleaseName &name)
{
    const QString title = foldedTitle(name.title);
    if (title.isEmpty())
        return {};
    return title + u'|' + QString::number(name.season) + u'|' + QString::number(name.year);
}
