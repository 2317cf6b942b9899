#include "library/release_name.h"

#include <QList>
#include <QVarLengthArray>

// A hand-written scanner rather than regular expressions: a library of tens of thousands of
// files is parsed at every cold scan.
namespace {

struct EpisodeSpan {
    double first = 0;
    std::optional<double> last;
    int version = 0;
};

// A stop that no word of a title can be: it stands where a bracket was cut out.
const QChar kBracketStop(0x1);

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHex(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isDash(QStringView token)
{
    return token == u"-" || token == u"\u2013" || token == u"\u2014" || token == u"~";
}

// Reads 1..maxDigits digits at `i`; -1 when there are none or too many.
int readDigits(QStringView text, qsizetype &i, int maxDigits)
{
    const qsizetype start = i;
    int value = 0;
    while (i < text.size() && isDigit(text[i])) {
        if (i - start == maxDigits)
            return -1;
        value = value * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    return i == start ? -1 : value;
}

// "05", "02.5": an episode number of up to four digits, with an optional fraction.
std::optional<double> readEpisodeNumber(QStringView text, qsizetype &i)
{
    const int whole = readDigits(text, i, 4);
    if (whole < 0)
        return std::nullopt;
    double value = whole;
    if (i + 1 < text.size() && text[i] == u'.' && isDigit(text[i + 1])) {
        qsizetype at = i + 1;
        const qsizetype start = at;
        const int fraction = readDigits(text, at, 2);
        if (fraction < 0)
            return std::nullopt;
        value += fraction / (at - start == 1 ? 10.0 : 100.0);
        i = at;
    }
    return value;
}

int readVersion(QStringView text, qsizetype &i)
{
    if (i + 1 < text.size() && (text[i] == u'v' || text[i] == u'V') && isDigit(text[i + 1])) {
        ++i;
        return readDigits(text, i, 2);
    }
    return 0;
}

// The whole of `text` as "05", "05v2", "01-02", "01-E02", "02.5".
std::optional<EpisodeSpan> episodeText(QStringView text)
{
    qsizetype i = 0;
    const auto first = readEpisodeNumber(text, i);
    if (!first)
        return std::nullopt;
    EpisodeSpan span{*first, std::nullopt, readVersion(text, i)};
    if (i < text.size() && text[i] == u'-') {
        ++i;
        if (i < text.size() && (text[i] == u'e' || text[i] == u'E'))
            ++i;
        span.last = readEpisodeNumber(text, i);
        if (!span.last || *span.last <= span.first)
            return std::nullopt;
        span.version = std::max(span.version, readVersion(text, i));
    }
    if (i != text.size() || span.version < 0)
        return std::nullopt;
    return span;
}

bool startsWithFold(QStringView text, QStringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// "E05", "Ep05", "Ep.05", "Episode05" (the number may also be the next token).
std::optional<EpisodeSpan> prefixedEpisode(QStringView token)
{
    for (QStringView prefix : {u"episode", u"ep.", u"ep", u"e"}) {
        if (token.size() > prefix.size() && startsWithFold(token, prefix) && isDigit(token[prefix.size()]))
            return episodeText(token.mid(prefix.size()));
    }
    return std::nullopt;
}

bool isEpisodeWord(QStringView token)
{
    return token.compare(u"ep", Qt::CaseInsensitive) == 0 || token.compare(u"ep.", Qt::CaseInsensitive) == 0
        || token.compare(u"episode", Qt::CaseInsensitive) == 0;
}

// "S2", "S02": a season of one or two digits.
int seasonToken(QStringView token)
{
    if (token.size() < 2 || token.size() > 3 || (token[0] != u's' && token[0] != u'S'))
        return 0;
    qsizetype i = 1;
    const int season = readDigits(token, i, 2);
    return i == token.size() ? std::max(season, 0) : 0;
}

// "S02E05" and "S2E05v2", "S01E01-E02".
std::optional<EpisodeSpan> seasonEpisode(QStringView token, int &season)
{
    if (token.size() < 4 || (token[0] != u's' && token[0] != u'S'))
        return std::nullopt;
    qsizetype i = 1;
    const int found = readDigits(token, i, 2);
    if (found < 0 || i >= token.size() || (token[i] != u'e' && token[i] != u'E'))
        return std::nullopt;
    auto span = episodeText(token.mid(i + 1));
    if (span)
        season = found;
    return span;
}

// "2nd", "3rd", "1st", "4th".
int ordinal(QStringView token)
{
    qsizetype i = 0;
    const int value = readDigits(token, i, 2);
    if (value <= 0 || token.size() - i != 2)
        return 0;
    const QStringView suffix = token.mid(i);
    for (QStringView known : {u"st", u"nd", u"rd", u"th"}) {
        if (suffix.compare(known, Qt::CaseInsensitive) == 0)
            return value;
    }
    return 0;
}

bool isSeasonWord(QStringView token)
{
    return token.compare(u"season", Qt::CaseInsensitive) == 0;
}

int yearOf(QStringView token)
{
    if (token.size() != 4)
        return 0;
    qsizetype i = 0;
    const int year = readDigits(token, i, 4);
    return i == 4 && year >= 1950 && year <= 2099 ? year : 0;
}

// "1080p", "720P", "1920x1080", "4K".
QString resolutionOf(QStringView token)
{
    if (token.compare(u"4k", Qt::CaseInsensitive) == 0)
        return QStringLiteral("2160p");
    qsizetype i = 0;
    const int first = readDigits(token, i, 4);
    if (first < 100 || i == token.size())
        return {};
    if ((token[i] == u'p' || token[i] == u'P' || token[i] == u'i') && i + 1 == token.size())
        return QString::number(first) + u'p';
    if (token[i] == u'x' || token[i] == u'X') {
        ++i;
        const int second = readDigits(token, i, 4);
        if (second >= 100 && i == token.size())
            return QString::number(second) + u'p';
    }
    return {};
}

bool isResolution(QStringView token)
{
    if (token.isEmpty() || !isDigit(token[0]))
        return false;
    return !resolutionOf(token).isEmpty();
}

bool isChecksum(QStringView token)
{
    if (token.size() != 8)
        return false;
    bool digit = false;
    for (QChar c : token) {
        if (!isHex(c))
            return false;
        digit = digit || isDigit(c);
    }
    return digit;
}

// Words of encodings and sources, which end a title.
bool isTechnical(QStringView token)
{
    static const QStringView words[] = {
        u"x264", u"x265", u"h264", u"h265", u"h.264", u"h.265", u"hevc", u"avc", u"10bit", u"10-bit", u"8bit",
        u"hi10p", u"hi10", u"web", u"webrip", u"web-dl", u"webdl", u"bluray", u"blu-ray", u"bdrip", u"bd", u"brrip",
        u"dvd", u"dvdrip", u"hdtv", u"tvrip", u"aac", u"flac", u"opus", u"ac3", u"eac3", u"dts", u"mp3", u"dual-audio",
        u"multi-sub", u"multisub", u"uncensored", u"batch", u"complete", u"hdr", u"remux", u"ddp5.1", u"aac2.0"};
    if (token.size() < 2 || token.size() > 10)
        return false;
    for (QStringView word : words) {
        if (word.size() == token.size() && token.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return isResolution(token);
}

using Tokens = QVarLengthArray<QStringView, 32>;

void split(QStringView text, Tokens &tokens)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool gap = i == text.size() || text[i].isSpace();
        if (gap && start >= 0) {
            tokens.append(text.mid(start, i - start));
            start = -1;
        } else if (!gap && start < 0) {
            start = i;
        }
    }
}

class Parser
{
public:
    explicit Parser(ReleaseName &out)
        : m_out(out)
    {
    }

    void run(QStringView base)
    {
        cutBrackets(base);
        normalizeSeparators();
        split(m_free, m_tokens);
        readTokens();
        if (!m_out.episode && m_bracketEpisode)
            setEpisode(*m_bracketEpisode);
        if (!m_out.episode)
            bareNumber();
        m_out.title = titleText(m_titleEnd);
    }

private:
    void setEpisode(const EpisodeSpan &span)
    {
        m_out.episode = span.first;
        m_out.lastEpisode = span.last;
        m_out.version = span.version;
    }

    void stopTitle(qsizetype at) { m_titleEnd = std::min(m_titleEnd, at); }

    // Bracketed parts leave the free text; what they hold is read on its own.
    void cutBrackets(QStringView base)
    {
        m_free.reserve(base.size());
        bool leading = true;
        qsizetype i = 0;
        while (i < base.size()) {
            const QChar open = base[i];
            const QChar close = open == u'[' ? u']' : open == u'(' ? u')' : open == u'{' ? u'}' : open == u'\u3010' ? u'\u3011' : QChar();
            const qsizetype end = close.isNull() ? -1 : base.indexOf(close, i + 1);
            if (end < 0) {
                if (!base[i].isSpace() && !isDash(base.mid(i, 1)))
                    leading = false;
                // Control characters, the stop among them, read as spaces.
                m_free.append(base[i].unicode() < 0x20 ? QChar(u' ') : base[i]);
                ++i;
                continue;
            }
            readBracket(base.mid(i + 1, end - i - 1), leading);
            m_free.append(u' ');
            if (!leading)
                m_free.append(kBracketStop);
            m_free.append(u' ');
            i = end + 1;
        }
    }

    void readBracket(QStringView content, bool leading)
    {
        const QStringView trimmed = content.trimmed();
        if (const int year = yearOf(trimmed)) {
            m_out.year = m_out.year ? m_out.year : year;
            return;
        }
        if (auto span = episodeText(trimmed); span && !leading) {
            m_bracketEpisode = m_bracketEpisode ? m_bracketEpisode : span;
            return;
        }
        Tokens words;
        QString spaced = trimmed.toString();
        spaced.replace(u'_', u' ').replace(u',', u' ');
        split(spaced, words);
        bool technical = false;
        for (qsizetype w = 0; w < words.size(); ++w) {
            const QStringView word = words[w];
            if (const QString resolution = resolutionOf(word); !resolution.isEmpty()) {
                m_out.resolution = m_out.resolution.isEmpty() ? resolution : m_out.resolution;
                technical = true;
            } else if (isChecksum(word)) {
                m_out.checksum = word.toString().toUpper();
                technical = true;
            } else if (isTechnical(word)) {
                technical = true;
            } else if (const int season = seasonToken(word)) {
                m_out.season = m_out.season ? m_out.season : season;
                technical = true;
            } else if (w + 1 < words.size() && (isSeasonWord(word) || isSeasonWord(words[w + 1]))) {
                const int season = isSeasonWord(word) ? words[w + 1].toInt() : ordinal(word);
                if (season > 0) {
                    m_out.season = m_out.season ? m_out.season : season;
                    technical = true;
                }
            }
        }
        if (leading && !technical && m_out.group.isEmpty() && !trimmed.isEmpty())
            m_out.group = trimmed.toString();
    }

    // Underscores stand for spaces; so do dots in names that have no spaces ("Show.Name.S01E02"),
    // except between digits ("02.5").
    void normalizeSeparators()
    {
        m_free.replace(u'_', u' ');
        if (!looksDotted())
            return;
        for (qsizetype i = 0; i < m_free.size(); ++i) {
            if (m_free[i] == u'.' && !isFraction(i))
                m_free[i] = u' ';
        }
    }

    // A dot between a number and one or two digits ("02.5"), not between two numbers ("E05.1080p").
    [[nodiscard]] bool isFraction(qsizetype dot) const
    {
        if (dot == 0 || !isDigit(m_free[dot - 1]))
            return false;
        qsizetype end = dot + 1;
        while (end < m_free.size() && isDigit(m_free[end]))
            ++end;
        return end - dot - 1 >= 1 && end - dot - 1 <= 2 && (end == m_free.size() || !m_free[end].isLetterOrNumber());
    }

    // A dotted name has a run of text with two dots or more.
    [[nodiscard]] bool looksDotted() const
    {
        Tokens parts;
        split(m_free, parts);
        for (QStringView part : parts) {
            if (part.count(u'.') >= 2)
                return true;
        }
        return false;
    }

    void readTokens()
    {
        m_titleEnd = m_tokens.size();
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            const QStringView token = m_tokens[i];
            const QStringView next = i + 1 < m_tokens.size() ? m_tokens[i + 1] : QStringView();
            int season = 0;
            if (token.size() == 1 && token[0] == kBracketStop) {
                stopTitle(i);
            } else if (auto span = seasonEpisode(token, season)) {
                takeEpisode(*span, i);
                m_out.season = season;
            } else if (const int found = seasonToken(token); found && i > 0) {
                m_out.season = found;
                stopTitle(i);
            } else if (isSeasonWord(token) && !next.isEmpty() && next.toInt() > 0) {
                m_out.season = next.toInt();
                stopTitle(i);
                ++i;
            } else if (const int nth = ordinal(token); nth && isSeasonWord(next)) {
                m_out.season = nth;
                stopTitle(i);
                ++i;
            } else if (auto prefixed = prefixedEpisode(token)) {
                takeEpisode(*prefixed, i);
            } else if (auto word = isEpisodeWord(token) ? episodeText(next) : std::nullopt) {
                takeEpisode(*word, i);
                ++i;
            } else if (auto dashed = isDash(token) && i > 0 ? episodeText(next) : std::nullopt) {
                takeEpisode(*dashed, i);
                ++i;
            } else if (const int year = yearOf(token); year && i > 0 && yearEndsTitle(i)) {
                m_out.year = m_out.year ? m_out.year : year;
                stopTitle(i);
            } else if (i > 0 && isTechnical(token)) {
                if (const QString resolution = resolutionOf(token); !resolution.isEmpty() && m_out.resolution.isEmpty())
                    m_out.resolution = resolution;
                stopTitle(i);
            }
        }
    }

    // A year stands last, or before a dash, a bracket, a number or a word of the release.
    [[nodiscard]] bool yearEndsTitle(qsizetype i) const
    {
        if (i + 1 >= m_tokens.size())
            return true;
        const QStringView next = m_tokens[i + 1];
        int season = 0;
        return isDash(next) || next[0] == kBracketStop || episodeText(next) || isTechnical(next) || seasonToken(next)
            || seasonEpisode(next, season) || prefixedEpisode(next) || isSeasonWord(next);
    }

    void takeEpisode(const EpisodeSpan &span, qsizetype at)
    {
        if (!m_out.episode)
            setEpisode(span);
        stopTitle(at);
    }

    // Without a marked episode, the last plain number before the release's words is one
    // ("Show Title 05 [720p]"); a name that is only a number is an episode too.
    void bareNumber()
    {
        const qsizetype limit = m_titleEnd;
        for (qsizetype i = limit - 1; i >= 0; --i) {
            if (i == 0 && limit > 1)
                break;
            if (auto span = episodeText(m_tokens[i]); span && !yearOf(m_tokens[i])) {
                setEpisode(*span);
                m_titleEnd = i;
                return;
            }
        }
    }

    [[nodiscard]] QString titleText(qsizetype end) const
    {
        qsizetype first = 0;
        while (first < end && isDash(m_tokens[first]))
            ++first;
        while (end > first && (isDash(m_tokens[end - 1]) || m_tokens[end - 1] == u"|" || m_tokens[end - 1] == u","))
            --end;
        QString title;
        for (qsizetype i = first; i < end; ++i) {
            if (!title.isEmpty())
                title += u' ';
            title += m_tokens[i];
        }
        while (title.endsWith(u',') || title.endsWith(u':') || title.endsWith(u'-'))
            title.chop(1);
        return title.trimmed();
    }

    ReleaseName &m_out;
    QString m_free;
    Tokens m_tokens;
    qsizetype m_titleEnd = 0;
    std::optional<EpisodeSpan> m_bracketEpisode;
};

// A short run of letters and digits after the last dot, at least one of them a letter.
QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || name.size() - dot - 1 < 2 || name.size() - dot - 1 > 5)
        return {};
    const QStringView tail = name.mid(dot + 1);
    bool letter = false;
    for (QChar c : tail) {
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            return {};
        letter = letter || c.isLetter();
    }
    return letter && resolutionOf(tail).isEmpty() ? tail : QStringView();
}

ReleaseName parseName(QStringView name, bool hasExtension)
{
    ReleaseName out;
    QStringView base = name;
    if (hasExtension) {
        const QStringView extension = extensionOf(name);
        if (!extension.isEmpty()) {
            out.extension = extension.toString().toLower();
            base = name.first(name.size() - extension.size() - 1);
        }
    }
    Parser(out).run(base);
    return out;
}
}

ReleaseName parseReleaseName(QStringView fileName)
{
    return parseName(fileName, true);
}

ReleaseName parseReleasePath(QStringView relativePath)
{
    QList<QStringView> parts;
    for (QStringView part : relativePath.split(u'/', Qt::SkipEmptyParts))
        parts.append(part);
    if (parts.isEmpty())
        return {};
    ReleaseName out = parseReleaseName(parts.takeLast());
    const bool titled = !out.title.isEmpty();
    // A titled file only borrows the season of a "Season 2" folder right above it.
    while (!parts.isEmpty()) {
        const ReleaseName folder = parseName(parts.takeLast(), false);
        if (!out.season)
            out.season = folder.season;
        if (titled && !folder.title.isEmpty())
            break;
        if (!out.year)
            out.year = folder.year;
        if (titled)
            continue;
        if (!folder.title.isEmpty()) {
            out.title = folder.title;
            if (out.group.isEmpty())
                out.group = folder.group;
            break;
        }
    }
    return out;
}
