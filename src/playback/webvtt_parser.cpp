/*
 * Parses WebVTT text in one forward pass. The input is first normalised and its signature line
 * checked; then a Cursor walks it block by block. collectBlock sorts each block into a cue, STYLE,
 * REGION or nothing, and collectTimestamp reads times as milliseconds. A seenCue flag shared
 * across the blocks stops STYLE and REGION from being recognised once any cue has parsed.
 * webVttPlainText works separately on a single cue's text.
 */
#include "playback/webvtt_parser.h"

#include <optional>

namespace {
bool isWhitespace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/// A cursor over the input, as the parsing rules use it.
class Cursor
{
public:
    // The cursor keeps a reference to `input`, not a copy, so the string must outlive the cursor.
    explicit Cursor(const QString &input, qsizetype at = 0)
        : m_in(input)
        , m_at(at)
    {
    }
    [[nodiscard]] bool atEnd() const { return m_at >= m_in.size(); }
    [[nodiscard]] QChar peek() const { return atEnd() ? QChar() : m_in.at(m_at); }
    [[nodiscard]] qsizetype position() const { return m_at; }
    void seek(qsizetype at) { m_at = at; }
    void advance(qsizetype n = 1) { m_at += n; }
    [[nodiscard]] bool startsWith(QStringView text) const { return QStringView(m_in).mid(m_at).startsWith(text); }
    // Moves past every character that `pred` accepts and returns them; it returns an empty string,
    // without moving, when the first character fails.
    template<typename P>
    QString collect(P pred)
    {
        const qsizetype from = m_at;
        while (!atEnd() && pred(m_in.at(m_at)))
            ++m_at;
        return m_in.mid(from, m_at - from);
    }
    void skipWhitespace() { collect(isWhitespace); }
    // Returns everything after the position and moves to the end, so atEnd holds afterwards.
    QString rest()
    {
        const QString out = m_in.mid(m_at);
        m_at = m_in.size();
        return out;
    }

private:
    const QString &m_in;
    qsizetype m_at;
};

// Reads one timestamp at the cursor and returns milliseconds; on failure the cursor may already
// have moved. The first number counts as hours when it has other than two digits or exceeds 59;
// otherwise a second colon decides. For example, "01:02.500" gives 62500, and "1:02:03.004" gives
// ((1·60+2)·60+3)·1000+4 = 3723004.
std::optional<qint64> collectTimestamp(Cursor &c)
{
    bool hours = false;
    if (!isDigit(c.peek()))
        return std::nullopt;
    QString digits = c.collect(isDigit);
    // At most 12 digits keeps the result inside qint64: 999999999999 hours times 3600000 ms is
    // about 3.6e18.
    qint64 v1 = digits.size() > 12 ? -1 : digits.toLongLong();
    if (v1 < 0)
        return std::nullopt;
    if (digits.size() != 2 || v1 > 59)
        hours = true;
    if (c.peek() != u':')
        return std::nullopt;
    c.advance();
    digits = c.collect(isDigit);
    if (digits.size() != 2)
        return std::nullopt;
    qint64 v2 = digits.toInt();
    qint64 v3 = 0;
    if (hours || c.peek() == u':') {
        if (c.peek() != u':')
            return std::nullopt;
        c.advance();
        digits = c.collect(isDigit);
        if (digits.size() != 2)
            return std::nullopt;
        v3 = digits.toInt();
    } else {
        v3 = v2;
        v2 = v1;
        v1 = 0;
    }
    if (c.peek() != u'.')
        return std::nullopt;
    c.advance();
    digits = c.collect(isDigit);
    if (digits.size() != 3)
        return std::nullopt;
    const qint64 v4 = digits.toInt();
    // Minutes and seconds over 59 are refused only here, after every part has been read.
    if (v2 > 59 || v3 > 59)
        return std::nullopt;
    return ((v1 * 60 + v2) * 60 + v3) * 1000 + v4;
}

// Fills the start, end and settings of `cue` only when both timestamps and the arrow parse; on
// false the cue keeps its old values. Whitespace around the arrow is optional, so
// "00:01.000-->00:02.000" also parses.
bool collectTimingsAndSettings(const QString &line, WebVttCue &cue)
{
    Cursor c(line);
    c.skipWhitespace();
    const auto start = collectTimestamp(c);
    if (!start)
        return false;
    c.skipWhitespace();
    if (!c.startsWith(u"-->"))
        return false;
    c.advance(3);
    c.skipWhitespace();
    const auto end = collectTimestamp(c);
    if (!end)
        return false;
    cue.startMs = *start;
    cue.endMs = *end;
    cue.settings = c.rest().trimmed();
    return true;
}

// True for the keyword followed only by whitespace: "STYLE  " counts, while "STYLES" and "STYLE x"
// do not.
bool isKeywordLine(const QString &buffer, QStringView keyword)
{
    if (!buffer.startsWith(keyword))
        return false;
    for (qsizetype i = keyword.size(); i < buffer.size(); ++i) {
        if (!isWhitespace(buffer.at(i)))
            return false;
    }
    return true;
}

enum class BlockKind { None, Cue, Style, Region };

struct Block {
    BlockKind kind = BlockKind::None;
    WebVttCue cue;
    QString body;
};

/// Collects one block; `seenCue` is the file's flag, set when a cue's timings parse.
Block collectBlock(Cursor &c, bool inHeader, bool &seenCue)
{
    int lineCount = 0;
    // `previous` is the start of the line after the last one kept: the point to rewind to.
    qsizetype previous = c.position();
    QString buffer;
    bool seenArrow = false;
    Block block;
    bool haveCue = false;
    while (true) {
        const QString line = c.collect([](QChar ch) { return ch != u'\n'; });
        ++lineCount;
        // End of input is tested before the newline is skipped, so a last line with no newline is
        // still handled.
        const bool seenEof = c.atEnd();
        if (!seenEof)
            c.advance();
        if (line.contains(QStringLiteral("-->"))) {
            if (!inHeader && (lineCount == 1 || (lineCount == 2 && !seenArrow))) {
                seenArrow = true;
                previous = c.position();
                block = Block{};
                // The buffered first line becomes the cue id: "intro" followed by "00:01.000 -->
                // 00:02.000" gives the id "intro".
                block.cue.id = buffer;
                haveCue = collectTimingsAndSettings(line, block.cue);
                // On failed timings the buffer keeps the id text and the block ends with kind
                // None, so it is skipped.
                if (haveCue) {
                    buffer.clear();
                    seenCue = true;
                }
            } else {
                c.seek(previous);
                break;
            }
        } else if (line.isEmpty()) {
            break;
        } else {
            // The keyword test runs when the second line arrives, so the keyword must be the whole
            // first line. Once any cue has parsed in the file, STYLE and REGION blocks stay None
            // and are skipped.
            if (!inHeader && lineCount == 2 && !seenCue) {
                if (isKeywordLine(buffer, u"STYLE")) {
                    block.kind = BlockKind::Style;
                    buffer.clear();
                } else if (isKeywordLine(buffer, u"REGION")) {
                    block.kind = BlockKind::Region;
                    buffer.clear();
                }
            }
            if (!buffer.isEmpty())
                buffer += u'\n';
            buffer += line;
            previous = c.position();
        }
        if (seenEof)
            break;
    }
    // The remaining buffer is the cue payload, or the STYLE or REGION body without its keyword
    // line.
    if (haveCue) {
        block.kind = BlockKind::Cue;
        block.cue.text = buffer;
    } else if (block.kind != BlockKind::None) {
        block.body = buffer;
    }
    return block;
}

// Drops a leading BOM, turns NUL into U+FFFD, and turns CRLF and lone CR into LF. CRLF is replaced
// first so that it yields one newline, not two.
QString normalised(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QChar(0), QChar(0xFFFD));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
}

WebVttFile parseWebVtt(QString text)
{
    WebVttFile file;
    const QString input = normalised(std::move(text));
    // The signature must be "WEBVTT" alone or followed by a space, tab or newline; "WEBVTTX"
    // leaves `valid` false with no cues.
    if (input.size() < 6 || !input.startsWith(QStringLiteral("WEBVTT")))
        return file;
    if (input.size() > 6 && input.at(6) != u' ' && input.at(6) != u'\t' && input.at(6) != u'\n')
        return file;
    file.valid = true;
    Cursor c(input, 6);
    c.collect([](QChar ch) { return ch != u'\n'; });
    if (c.atEnd())
        return file;
    c.advance();
    if (c.atEnd())
        return file;
    bool seenCue = false;
    // A non-empty line right after the signature starts header lines, which are read as one block
    // whose content is dropped; blank lines after it are then skipped.
    if (c.peek() != u'\n')
        collectBlock(c, true, seenCue);
    else
        c.advance();
    c.collect([](QChar ch) { return ch == u'\n'; });
    while (!c.atEnd()) {
        Block block = collectBlock(c, false, seenCue);
        switch (block.kind) {
        case BlockKind::Cue:
            // The index counts kept cues only, from 1, so skipped blocks leave no gaps in the
            // numbering.
            block.cue.index = int(file.cues.size()) + 1;
            file.cues.append(block.cue);
            break;
        case BlockKind::Style:
            file.styleSheets.append(block.body);
            break;
        case BlockKind::Region:
            file.regions.append(block.body);
            break;
        case BlockKind::None:
            break;
        }
        c.collect([](QChar ch) { return ch == u'\n'; });
    }
    return file;
}

qint64 parseWebVttTimestamp(const QString &text)
{
    Cursor c(text);
    const auto value = collectTimestamp(c);
    // The whole string must be one timestamp, so "00:01.000 " with a trailing space gives -1.
    return value && c.atEnd() ? *value : -1;
}

namespace {
// Decodes six named references and numeric ones, decimal or after "#x"/"#X" in hex. Code 0, codes
// above U+10FFFF and the surrogate range give an empty string, which the caller treats as no
// reference.
QString decodeReference(QStringView name)
{
    if (name == u"amp")
        return QStringLiteral("&");
    if (name == u"lt")
        return QStringLiteral("<");
    if (name == u"gt")
        return QStringLiteral(">");
    if (name == u"nbsp")
        return QString(QChar(0xA0));
    if (name == u"lrm")
        return QString(QChar(0x200E));
    if (name == u"rlm")
        return QString(QChar(0x200F));
    if (name.startsWith(u'#') && name.size() > 1) {
        bool ok = false;
        const uint code = name.size() > 2 && (name.at(1) == u'x' || name.at(1) == u'X')
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t ch = code;
            return QString::fromUcs4(&ch, 1);
        }
    }
    return {};
}
}

QString webVttPlainText(const QString &cueText)
{
    QString out;
    out.reserve(cueText.size());
    qsizetype i = 0;
    while (i < cueText.size()) {
        const QChar ch = cueText.at(i);
        if (ch == u'<') {
            const qsizetype close = cueText.indexOf(u'>', i);
            // A '<' with no closing '>' drops the rest of the text.
            i = close < 0 ? cueText.size() : close + 1;
            continue;
        }
        if (ch == u'&') {
            const qsizetype semi = cueText.indexOf(u';', i);
            // A reference counts only when its ';' lies 2 to 10 characters on, giving a name of 1
            // to 9 characters. "&amp;" decodes to "&"; "&;" and unknown names are copied as they
            // stand.
            if (semi > i + 1 && semi - i <= 10) {
                const QString decoded = decodeReference(QStringView(cueText).mid(i + 1, semi - i - 1));
                if (!decoded.isEmpty()) {
                    out += decoded;
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += ch;
        ++i;
    }
    return out;
}
