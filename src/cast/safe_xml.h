#pragma once
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

/// Reads XML that came from a device: bounded in size and without any document type
/// declaration, so no entity (external or internal) is ever declared, fetched or expanded.
class SafeXmlReader
{
public:
    /// Answers from devices larger than this are refused unread.
    static constexpr qsizetype maxBytes = 256 * 1024;

    explicit SafeXmlReader(const QByteArray &data);
    /// Advances to the next token; false at the end of the document or on any fault.
    bool next();
    /// The element's text when positioned on its start (nested markup is skipped).
    [[nodiscard]] QString elementText();
    [[nodiscard]] bool isStart(QStringView name) const;
    [[nodiscard]] bool isStartElement() const { return m_reader.isStartElement(); }
    [[nodiscard]] bool isEnd(QStringView name) const;
    [[nodiscard]] QStringView name() const { return m_reader.name(); }
    [[nodiscard]] bool failed() const { return !m_error.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }

private:
    QXmlStreamReader m_reader;
    QString m_error;
};
