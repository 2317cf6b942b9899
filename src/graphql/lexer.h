/*
 * Turns GraphQL source text into tokens on demand for the parser. Each next() call skips ignored
 * text, then picks a reader by the first character: names, numbers, strings or block strings, and
 * punctuators. Bad input is reported by throwing a Fault with the offset it refers to, and the end
 * of input comes back as an End token.
 */
#pragma once
// The tokens of a GraphQL document. Internal to the parser.
#include <QString>
#include <QStringView>

namespace GraphQL::detail {

// Deeper nesting is refused, so that a hostile document cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Thrown rather than returned; offset indexes the source in UTF-16 units.
struct Fault {
    QString message;
    qsizetype offset = 0;
};

// text holds a name, a punctuator, a number as written or a decoded string value; offset is where
// the token starts.
struct Token {
    enum class Kind { End, Punctuator, Name, Int, Float, String };
    Kind kind = Kind::End;
    QString text;
    qsizetype offset = 0;
};

[[nodiscard]] bool isNameStart(QChar c);
[[nodiscard]] bool isNameContinue(QChar c);
[[nodiscard]] bool isDigit(QChar c);
[[nodiscard]] int hexDigit(QChar c);
/// A token as a syntax error names it.
[[nodiscard]] QString describe(const Token &token);
/// The value of a block string: common indentation and blank first and last lines removed.
[[nodiscard]] QString blockStringValue(const QString &raw);

class Lexer
{
public:
    explicit Lexer(QStringView source)
        : m_src(source)
    {
    }

    // At the end it returns an End token with the end's offset, and keeps doing so on further
    // calls.
    Token next()
    {
        skipIgnored();
        Token token;
        token.offset = m_pos;
        if (m_pos >= m_src.size())
            return token;
        const QChar c = m_src.at(m_pos);
        if (isNameStart(c))
            return readName();
        if (c == u'-' || isDigit(c))
            return readNumber();
        if (c == u'"')
            return startsWith(u"\"\"\"") ? readBlockString() : readString();
        // Tested before the single-character set, which has no dot, so a lone "." or ".." is an
        // unexpected character.
        if (startsWith(u"...")) {
            m_pos += 3;
            return {Token::Kind::Punctuator, QStringLiteral("..."), token.offset};
        }
        if (QStringView(u"!$&():=@[]{}|").contains(c)) {
            ++m_pos;
            return {Token::Kind::Punctuator, QString(c), token.offset};
        }
        throw Fault{QStringLiteral("Unexpected character \"%1\"").arg(c), m_pos};
    }

private:
    [[nodiscard]] bool startsWith(QStringView text) const { return m_src.mid(m_pos).startsWith(text); }
    // Past the end it gives a null QChar, which none of the character tests accepts, so readers
    // stop there.
    [[nodiscard]] QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_src.size() ? m_src.at(m_pos + ahead) : QChar();
    }

    void skipIgnored()
    {
        while (m_pos < m_src.size()) {
            const QChar c = m_src.at(m_pos);
            // A comment runs to the next line break; commas and a byte order mark are skipped like
            // whitespace.
            if (c == u'#') {
                while (m_pos < m_src.size() && m_src.at(m_pos) != u'\n' && m_src.at(m_pos) != u'\r')
                    ++m_pos;
            } else if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u',' || c == QChar(0xFEFF)) {
                ++m_pos;
            } else {
                return;
            }
        }
    }

    Token readName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_src.size() && isNameContinue(m_src.at(m_pos)))
            ++m_pos;
        return {Token::Kind::Name, m_src.mid(start, m_pos - start).toString(), start};
    }

    void readDigits()
    {
        if (!isDigit(peek()))
            throw Fault{QStringLiteral("Invalid number, expected digit"), m_pos};
        while (isDigit(peek()))
            ++m_pos;
    }

    Token readNumber()
    {
        const qsizetype start = m_pos;
        bool isFloat = false;
        if (peek() == u'-')
            ++m_pos;
        // A leading zero may not be followed by digits: "01" fails, "0.5" passes.
        if (peek() == u'0') {
            ++m_pos;
            if (isDigit(peek()))
                throw Fault{QStringLiteral("Invalid number, unexpected digit after 0"), m_pos};
        } else {
            readDigits();
        }
        if (peek() == u'.') {
            isFloat = true;
            ++m_pos;
            readDigits();
        }
        if (peek() == u'e' || peek() == u'E') {
            isFloat = true;
            ++m_pos;
            if (peek() == u'+' || peek() == u'-')
                ++m_pos;
            readDigits();
        }
        // "1.2.3" and "12abc" fail here, while "-1.5e+3" becomes a Float with that exact text.
        if (peek() == u'.' || isNameStart(peek()))
            throw Fault{QStringLiteral("Invalid number, unexpected \"%1\"").arg(peek()), m_pos};
        return {isFloat ? Token::Kind::Float : Token::Kind::Int, m_src.mid(start, m_pos - start).toString(), start};
    }

    QChar readEscape()
    {
        // Runs with the backslash already consumed; at end of input the null QChar falls to the
        // default case.
        const QChar c = peek();
        ++m_pos;
        switch (c.unicode()) {
        case u'"': return u'"';
        case u'\\': return u'\\';
        case u'/': return u'/';
        case u'b': return u'\b';
        case u'f': return u'\f';
        case u'n': return u'\n';
        case u'r': return u'\r';
        case u't': return u'\t';
        case u'u': {
            ushort code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexDigit(peek());
                if (digit < 0)
                    throw Fault{QStringLiteral("Invalid Unicode escape sequence"), m_pos};
                code = ushort(code * 16 + digit);
                ++m_pos;
            }
            return QChar(code);
        }
        default:
            // Minus two points back at the backslash.
            throw Fault{QStringLiteral("Invalid character escape sequence"), m_pos - 2};
        }
    }

    Token readString()
    {
        // The token offset is that of the opening quote, which is skipped.
        const qsizetype start = m_pos++;
        QString value;
        while (m_pos < m_src.size()) {
            const QChar c = m_src.at(m_pos);
            if (c == u'"') {
                ++m_pos;
                return {Token::Kind::String, value, start};
            }
            // A line break before the closing quote leaves the loop and reports an unterminated
            // string.
            if (c == u'\n' || c == u'\r')
                break;
            if (c.unicode() < 0x20 && c != u'\t')
                throw Fault{QStringLiteral("Invalid character within String"), m_pos};
            ++m_pos;
            value += c == u'\\' ? readEscape() : c;
        }
        throw Fault{QStringLiteral("Unterminated string"), start};
    }

    Token readBlockString()
    {
        const qsizetype start = m_pos;
        m_pos += 3;
        QString raw;
        while (m_pos < m_src.size()) {
            if (startsWith(u"\"\"\"")) {
                m_pos += 3;
                return {Token::Kind::String, blockStringValue(raw), start};
            }
            // The only escape in a block string: \""" becomes """, and other backslashes stay as
            // written.
            if (startsWith(u"\\\"\"\"")) {
                raw += QStringLiteral("\"\"\"");
                m_pos += 4;
                continue;
            }
            const QChar c = m_src.at(m_pos);
            // Line breaks and tabs are allowed inside; the raw text is dedented only once it is
            // complete.
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                throw Fault{QStringLiteral("Invalid character within String"), m_pos};
            raw += c;
            ++m_pos;
        }
        throw Fault{QStringLiteral("Unterminated string"), start};
    }

    // A view, not a copy: the source text must outlive the lexer.
    QStringView m_src;
    qsizetype m_pos = 0;
};

}
