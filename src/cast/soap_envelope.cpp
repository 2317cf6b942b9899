/*
 * Builds the SOAP bodies and SOAPACTION headers of UPnP actions and reads the answers back. The
 * argument builders make ordered name/value lists that envelope escapes and wraps. videoMetadata's
 * DIDL-Lite text becomes one such value, so it is escaped once more there. answerValues and
 * faultText read replies through SafeXmlReader and give nothing when it refuses them.
 */
#include "cast/soap_envelope.h"
#include "cast/safe_xml.h"

#include <QUrl>

QByteArray Soap::envelope(const QString &serviceType, const QString &action, const Arguments &arguments)
{
    QString args;
    for (const auto &[name, value] : arguments)
        args += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                          "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                          "<u:%1 xmlns:u=\"%2\">%3</u:%1></s:Body></s:Envelope>")
        .arg(action, serviceType.toHtmlEscaped(), args)
        .toUtf8();
}

QByteArray Soap::actionHeader(const QString &serviceType, const QString &action)
{
    return QStringLiteral("\"%1#%2\"").arg(serviceType, action).toUtf8();
}

QString Soap::protocolInfo(const QString &mime)
{
    // An empty MIME gives "http-get:*:*:*", which names no particular type.
    return QStringLiteral("http-get:*:%1:*").arg(mime.isEmpty() ? QStringLiteral("*") : mime);
}

QString Soap::videoMetadata(const QString &url, const QString &title, const QString &mime, const QString &subtitleUrl)
{
    // Samsung's caption elements and a second res of type text/srt: the two ways renderers
    // find a side-car subtitle.
    const QString subtitle = subtitleUrl.toHtmlEscaped();
    // Without a subtitle URL both side-car parts are empty, and so is the sec namespace in %4, so
    // nothing of them appears.
    const QString captions = subtitleUrl.isEmpty()
                                 ? QString()
                                 : QStringLiteral("<sec:CaptionInfoEx sec:type=\"srt\">%1</sec:CaptionInfoEx>"
                                                  "<sec:CaptionInfo sec:type=\"srt\">%1</sec:CaptionInfo>")
                                       .arg(subtitle);
    const QString subtitleRes = subtitleUrl.isEmpty()
                                    ? QString()
                                    : QStringLiteral("<res protocolInfo=\"http-get:*:text/srt:*\">%1</res>").arg(subtitle);
    // The multi-argument arg fills all six slots in one pass, so a title containing "%2" is not
    // substituted again.
    return QStringLiteral("<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                          "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"%4>"
                          "<item id=\"0\" parentID=\"-1\" restricted=\"1\">"
                          "<dc:title>%1</dc:title>"
                          "<upnp:class>object.item.videoItem</upnp:class>"
                          "<res protocolInfo=\"%2\">%3</res>%5%6"
                          "</item></DIDL-Lite>")
        .arg(title.toHtmlEscaped(), protocolInfo(mime).toHtmlEscaped(), url.toHtmlEscaped(),
             subtitleUrl.isEmpty() ? QString() : QStringLiteral(" xmlns:sec=\"http://www.sec.co.kr/\""), subtitleRes,
             captions);
}

Soap::Arguments Soap::setAVTransportUri(const QString &url, const QString &title, const QString &mime,
                                        const QString &subtitleUrl)
{
    return {{QStringLiteral("InstanceID"), QStringLiteral("0")},
            {QStringLiteral("CurrentURI"), url},
            {QStringLiteral("CurrentURIMetaData"), videoMetadata(url, title, mime, subtitleUrl)}};
}

Soap::Arguments Soap::play()
{
    return {{QStringLiteral("InstanceID"), QStringLiteral("0")}, {QStringLiteral("Speed"), QStringLiteral("1")}};
}

Soap::Arguments Soap::instanceOnly()
{
    return {{QStringLiteral("InstanceID"), QStringLiteral("0")}};
}

Soap::Arguments Soap::seek(const QString &target)
{
    return {{QStringLiteral("InstanceID"), QStringLiteral("0")},
            {QStringLiteral("Unit"), QStringLiteral("REL_TIME")},
            {QStringLiteral("Target"), target}};
}

std::optional<QHash<QString, QString>> Soap::answerValues(const QByteArray &body, const QString &action)
{
    SafeXmlReader xml(body);
    const QString answer = action + QStringLiteral("Response");
    bool found = false;
    QHash<QString, QString> values;
    // Tokens before "<action>Response" are skipped. Each child after it becomes one value under
    // its local name, with a repeated name keeping the last. elementText consumes the child's own
    // children.
    while (xml.next()) {
        if (!found) {
            found = xml.isStart(answer);
            continue;
        }
        if (xml.isEnd(answer))
            break;
        if (xml.isStartElement())
            values.insert(xml.name().toString(), xml.elementText().trimmed());
    }
    // A body without that element, or one refused partway, gives nothing even when some values
    // were read.
    if (xml.failed() || !found)
        return std::nullopt;
    return values;
}

std::optional<QString> Soap::faultText(const QByteArray &body)
{
    SafeXmlReader xml(body);
    QString code;
    QString description;
    bool inError = false;
    while (xml.next()) {
        // Codes count only after a UPnPError start. A fault without a code gives nothing, and a
        // missing description leaves "501 " with a trailing space.
        if (xml.isStart(u"UPnPError"))
            inError = true;
        else if (inError && xml.isStart(u"errorCode"))
            code = xml.elementText().trimmed();
        else if (inError && xml.isStart(u"errorDescription"))
            description = xml.elementText().trimmed();
    }
    if (xml.failed() || code.isEmpty())
        return std::nullopt;
    return code + QLatin1Char(' ') + description;
}
