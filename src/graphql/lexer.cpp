/*
 * Character tests, token descriptions for error messages, and the block-string value rule the
 * lexer uses. The name and digit tests accept ASCII only.
 */
#include "graphql/lexer.h"

#include <QRegularExpression>
#include <QStringList>

namespace GraphQL::detail {

bool isNameStart(QChar c)
{
    return c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isNameContinue(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    // -1 tells the caller the character is not hexadecimal.
    return -1;
}

QString describe(const Token &token)
{
    switch (token.kind) {
    case Token::Kind::End:
        return QStringLiteral("<EOF>");
    case Token::Kind::Punctuator:
        return u'"' + token.text + u'"';
    case Token::Kind::Name:
        return QStringLiteral("Name \"%1\"").arg(token.text);
    case Token::Kind::Int:
    case Token::Kind::Float:
        return QStringLiteral("number %1").arg(token.text);
    case Token::Kind::String:
        return QStringLiteral("string");
    }
    return {};
}

QString blockStringValue(const QString &raw)
{
    QStringList lines = raw.split(QRegularExpression(QStringLiteral("\r\n|[\n\r]")));
    // The first line is left out of the indent count and is never dedented; whitespace-only lines
    // do not count either.
    qsizetype common = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        qsizetype indent = 0;
        while (indent < line.size() && (line.at(indent) == u' ' || line.at(indent) == u'\t'))
            ++indent;
        if (indent < line.size() && (common < 0 || indent < common))
            common = indent;
    }
    if (common > 0) {
        for (qsizetype i = 1; i < lines.size(); ++i)
            lines[i] = lines.at(i).mid(common);
    }
    auto blank = [](const QString &line) { return line.trimmed().isEmpty(); };
    while (!lines.isEmpty() && blank(lines.first()))
        lines.removeFirst();
    while (!lines.isEmpty() && blank(lines.last()))
        lines.removeLast();
    // Raw "\n    a\n      b\n" is dedented by 4 and loses its blank ends, giving "a\n  b".
    return lines.join(u'\n');
}

}
