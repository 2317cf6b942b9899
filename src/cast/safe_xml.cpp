/*
 * Wraps QXmlStreamReader so a device's answer is read only when small and free of any DTD. Once an
 * error is recorded, every later next returns false, so callers loop on next and then check
 * failed.
 */
#include "cast/safe_xml.h"

SafeXmlReader::SafeXmlReader(const QByteArray &data)
{
    if (data.size() > maxBytes) {
        m_error = QStringLiteral("answer larger than %1 bytes").arg(maxBytes);
        return;
    }
    m_reader.addData(data);
    m_reader.setNamespaceProcessing(true);
}

bool SafeXmlReader::next()
{
    if (failed())
        return false;
    const QXmlStreamReader::TokenType token = m_reader.readNext();
    // Stopping at the DTD token keeps any entity it declares from ever being used; an entity
    // reference token is refused the same way.
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
        m_error = QStringLiteral("document type declarations are refused");
        return false;
    }
    if (m_reader.hasError()) {
        m_error = m_reader.errorString();
        return false;
    }
    return token != QXmlStreamReader::EndDocument && token != QXmlStreamReader::Invalid;
}

QString SafeXmlReader::elementText()
{
    QString text;
    // Depth starts at 1 for the element already open, and only its direct character data is kept:
    // "<a>x<b>y</b>z</a>" gives "xz".
    int depth = 1;
    while (depth > 0 && next()) {
        if (m_reader.isStartElement())
            ++depth;
        else if (m_reader.isEndElement())
            --depth;
        else if (depth == 1 && (m_reader.isCharacters()))
            text += m_reader.text();
    }
    return text;
}

bool SafeXmlReader::isStart(QStringView name) const
{
    return m_reader.isStartElement() && m_reader.name() == name;
}

bool SafeXmlReader::isEnd(QStringView name) const
{
    return m_reader.isEndElement() && m_reader.name() == name;
}
