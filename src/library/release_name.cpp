/*
 * Parses a release's file or folder name into a ReleaseName with its title, group, episode or
 * range, version, season, year, resolution, checksum, extension and extra kind. parseName strips
 * the extension and hands the rest to a Parser. The Parser first cuts every bracketed part out,
 * reads each on its own, and leaves a stop marker in the free text where a bracket stood after the
 * title began. The free text then has underscores, dots and hyphens turned into spaces as the
 * name's style calls for and is split into tokens, and readToken walks them so that the first
 * episode, season, extra, year or technical word ends the title. parseReleasePath fills what the
 * file name lacks from its folders, nearest first.
 */
#include "library/release_name.h"

#include <QList>
#include <QStringList>
#include <QVarLengthArray>
#include <cmath>

// A hand-written scanner rather than regular expressions: a library of tens of thousands of
// files is parsed at every cold scan.
namespace {

// A parsed episode: `first` is the number, `last` the end of a range such as "01-02", and
// `version` is 0 when no "vN" was written.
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
    // Besides the hyphen, the en dash, em dash and tilde all count as dashes, both as title
    // separators and before a number ("Title ~ 05").
    return token == u"-" || token == u"\u2013" || token == u"\u2014" || token == u"~";
}

// Reads 1..maxDigits digits at `i`; -1 when there are none or too many.
int readDigits(QStringView text, qsizetype &i, int maxDigits)
{
    // On failure `i` may already be past some digits: "12345" with four allowed stops at the fifth
    // digit and answers -1. Callers treat -1 as no number.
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
    // Five digits or more are never an episode number, so "12345" reads as none.
    const int whole = readDigits(text, i, 4);
    if (whole < 0)
        return std::nullopt;
    double value = whole;
    // A fraction needs a digit right after the dot, so "05." stays 5 and leaves the dot unread for
    // episodeText to reject.
    if (i + 1 < text.size() && text[i] == u'.' && isDigit(text[i + 1])) {
        qsizetype at = i + 1;
        const qsizetype start = at;
        const int fraction = readDigits(text, at, 2);
        if (fraction < 0)
            return std::nullopt;
        // One digit counts as tenths and two as hundredths: "02.5" gives 2.5 and "02.25" gives
        // 2.25. Three digits fail the whole number.
        value += fraction / (at - start == 1 ? 10.0 : 100.0);
        i = at;
    }
    return value;
}

int readVersion(QStringView text, qsizetype &i)
{
    // A version is "v" or "V" followed by a digit. "v123" reads -1, which episodeText rejects.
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
    // An "E" after the dash is allowed ("01-E02"), and the higher of the two versions wins:
    // "01v2-02v3" has version 3.
    if (i < text.size() && text[i] == u'-') {
        ++i;
        if (i < text.size() && (text[i] == u'e' || text[i] == u'E'))
            ++i;
        span.last = readEpisodeNumber(text, i);
        // A range must rise: "03-02" and "03-03" are not episodes.
        if (!span.last || *span.last <= span.first)
            return std::nullopt;
        span.version = std::max(span.version, readVersion(text, i));
    }
    // Any text left over rejects the whole token, so "05a" and "05-" are no episode.
    if (i != text.size() || span.version < 0)
        return std::nullopt;
    return span;
}

bool startsWithFold(QStringView text, QStringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool equalsFold(QStringView text, QStringView word)
{
    return text.size() == word.size() && text.compare(word, Qt::CaseInsensitive) == 0;
}

// "E05", "Ep05", "Ep.05", "Episode05", "episode.02", "#05" (the number may also be the next token).
std::optional<EpisodeSpan> prefixedEpisode(QStringView token)
{
    for (QStringView prefix : {u"episode.", u"episode", u"ep.", u"ep", u"e", u"#"}) {
        // A digit must follow the prefix right away, so words like "Eden" or "Episode" alone never
        // match, and the rest must be wholly episode text.
        if (token.size() > prefix.size() && startsWithFold(token, prefix) && isDigit(token[prefix.size()]))
            return episodeText(token.mid(prefix.size()));
    }
    return std::nullopt;
}

bool isEpisodeWord(QStringView token)
{
    return equalsFold(token, u"ep") || equalsFold(token, u"ep.") || equalsFold(token, u"episode")
        || equalsFold(token, u"episode.") || token == u"#";
}

// "S2", "S02": a season of one or two digits.
int seasonToken(QStringView token)
{
    // Only "S" with one or two digits counts: "S123" is too long, and "S0" answers 0, which means
    // no season.
    if (token.size() < 2 || token.size() > 3 || (token[0] != u's' && token[0] != u'S'))
        return 0;
    qsizetype i = 1;
    const int season = readDigits(token, i, 2);
    return i == token.size() ? std::max(season, 0) : 0;
}

// "S02E05" and "S2E05v2", "S01E01-E02", "S01EP05".
std::optional<EpisodeSpan> seasonEpisode(QStringView token, int &season)
{
    // "S1E1" is the shortest form. The season is stored only when the episode after the "E"
    // parses.
    if (token.size() < 4 || (token[0] != u's' && token[0] != u'S'))
        return std::nullopt;
    qsizetype i = 1;
    const int found = readDigits(token, i, 2);
    if (found < 0 || i >= token.size() || (token[i] != u'e' && token[i] != u'E'))
        return std::nullopt;
    ++i;
    if (i < token.size() && (token[i] == u'p' || token[i] == u'P'))
        ++i;
    auto span = episodeText(token.mid(i));
    if (span)
        season = found;
    return span;
}

// "1x03", "2x11v2": a season and an episode ("1920x1080" is a resolution: its first number is too long).
std::optional<EpisodeSpan> crossEpisode(QStringView token, int &season)
{
    qsizetype i = 0;
    const int found = readDigits(token, i, 2);
    // The season must be one or two digits and above 0. In "1920x1080" the first number is too
    // long, so readDigits fails.
    if (found <= 0 || i + 1 >= token.size() || (token[i] != u'x' && token[i] != u'X') || !isDigit(token[i + 1]))
        return std::nullopt;
    auto span = episodeText(token.mid(i + 1));
    if (span && !span->last)
        season = found;
    // Ranges are rejected here, so "1x03-04" is no episode.
    return span && !span->last ? span : std::nullopt;
}

// "第03話", "第3集", "第12回".
std::optional<EpisodeSpan> cjkEpisode(QStringView token)
{
    if (token.size() < 3 || token[0] != u'\u7B2C')
        return std::nullopt;
    const QChar last = token.back();
    if (last != u'\u8A71' && last != u'\u8BDD' && last != u'\u96C6' && last != u'\u56DE')
        return std::nullopt;
    // The first and last characters frame the number, which must be all that lies between them.
    return episodeText(token.mid(1, token.size() - 2));
}

// "第2季", "第2期": a season.
int cjkSeason(QStringView token)
{
    if (token.size() < 3 || token[0] != u'\u7B2C' || (token.back() != u'\u5B63' && token.back() != u'\u671F'))
        return 0;
    qsizetype i = 1;
    const int season = readDigits(token, i, 2);
    // The digits must fill everything between the first and last characters.
    return i == token.size() - 1 ? std::max(season, 0) : 0;
}

// "2nd", "3rd", "1st", "4th", "Second".
int ordinal(QStringView token)
{
    static const QStringView words[] = {u"first", u"second", u"third", u"fourth", u"fifth", u"sixth"};
    for (int n = 0; n < 6; ++n) {
        if (equalsFold(token, words[n]))
            return n + 1;
    }
    qsizetype i = 0;
    const int value = readDigits(token, i, 2);
    // A digit ordinal needs exactly two letters after the number, so "0th" and "12" alone answer
    // 0.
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
    return equalsFold(token, u"season");
}

// "Season2" written as one word.
int gluedSeason(QStringView token)
{
    // The length range allows only "Season" with one or two digits: 7 or 8 characters.
    if (token.size() < 7 || token.size() > 8 || !startsWithFold(token, u"season"))
        return 0;
    qsizetype i = 6;
    const int season = readDigits(token, i, 2);
    return i == token.size() ? std::max(season, 0) : 0;
}

int yearOf(QStringView token)
{
    if (token.size() != 4)
        return 0;
    qsizetype i = 0;
    const int year = readDigits(token, i, 4);
    // Only 1950 to 2099 count as years, so "1080" and "2160" are never years.
    return i == 4 && year >= 1950 && year <= 2099 ? year : 0;
}

// "v2" on its own.
int versionToken(QStringView token)
{
    qsizetype i = 0;
    const int version = readVersion(token, i);
    // "v" alone or "v2x" answer 0, because the version must be the whole token.
    return i == token.size() && version > 0 ? version : 0;
}

// A number after these names a film of a series ("Series Movie 9"), not an episode.
bool isFilmWord(QStringView token)
{
    return equalsFold(token, u"movie") || equalsFold(token, u"film") || equalsFold(token, u"gekijouban")
        || token == u"\u5287\u5834\u7248";
}

// "1080p", "720P", "1920x1080", "4K".
QString resolutionOf(QStringView token)
{
    // "4K" is the only resolution without digits and is reported as "2160p".
    if (token.compare(u"4k", Qt::CaseInsensitive) == 0)
        return QStringLiteral("2160p");
    qsizetype i = 0;
    const int first = readDigits(token, i, 4);
    // The first number needs at least three digits and something after it: "720" alone is nothing,
    // and "05p" is too small.
    if (first < 100 || i == token.size())
        return {};
    // A trailing "p", "P" or lower-case "i" ends a resolution, so "1080i" is reported as "1080p".
    if ((token[i] == u'p' || token[i] == u'P' || token[i] == u'i') && i + 1 == token.size())
        return QString::number(first) + u'p';
    if (token[i] == u'x' || token[i] == u'X') {
        ++i;
        const int second = readDigits(token, i, 4);
        // WxH reports the height, so "1920x1080" gives "1080p".
        if (second >= 100 && i == token.size())
            return QString::number(second) + u'p';
    }
    return {};
}

bool isResolution(QStringView token)
{
    // The leading digit lets most words fail before any parse. "4k" starts with a digit too.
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
    // Eight hex characters with at least one digit. "deadbeef", all letters, is left as a possible
    // word.
    return digit;
}

bool inList(QStringView token, std::initializer_list<QStringView> words)
{
    for (QStringView word : words) {
        if (equalsFold(token, word))
            return true;
    }
    return false;
}

// Words of encodings and sources, which end a title wherever they stand.
bool isTechnical(QStringView token)
{
    // Tokens shorter than 2 or longer than 10 characters are never technical, not even as
    // resolutions.
    if (token.size() < 2 || token.size() > 10)
        return false;
    return inList(token, {u"x264", u"x265", u"h264", u"h265", u"h.264", u"h.265", u"hevc", u"avc", u"10bit", u"10-bit",
                          u"8bit", u"hi10p", u"hi10", u"web", u"webrip", u"web-dl", u"webdl", u"bluray", u"blu-ray",
                          u"bdrip", u"bd", u"brrip", u"dvd", u"dvdrip", u"hdtv", u"tvrip", u"aac", u"flac", u"opus",
                          u"ac3", u"eac3", u"dts", u"mp3", u"dual-audio", u"multi-sub", u"multi-subs", u"multisub",
                          u"multisubs", u"uncensored", u"batch", u"complete", u"hdr", u"remux", u"ddp5.1", u"aac2.0",
                          u"bdremux", u"ma10p", u"vostfr"})
        || isResolution(token);
}

// Words that are tags inside brackets or after the title, but may be words of a title.
bool isLooseTag(QStringView token)
{
    return isTechnical(token)
        || inList(token, {u"end", u"fin", u"final", u"tv", u"sub", u"subs", u"subbed", u"dub", u"dubbed", u"raw",
                          u"raws", u"eng", u"jpn", u"cr", u"nf", u"amzn", u"gb", u"big5", u"chs", u"cht", u"mp4",
                          u"mkv", u"uncut", u"hd", u"sd", u"dual", u"audio", u"multiple", u"subtitle", u"subtitles", u"\u5B8C", u"\u7B80\u4F53",
                          u"\u7E41\u9AD4", u"\u7E41\u4F53", u"\u7B80\u65E5", u"\u7E41\u65E5", u"\u7B80\u7E41",
                          u"\u5185\u5D4C", u"\u5916\u6302"});
}

// A fansub's decoration before the title ("★10月新番", "★").
bool isDecoration(QStringView token)
{
    // Tokens from split are never empty, so front() always has a character.
    return token.front().category() == QChar::Symbol_Other || token.contains(u"\u65B0\u756A");
}

struct ExtraWord {
    QStringView word;
    QStringView kind;
    bool exactCase;   // two letters are an extra only in capitals
    bool needsNumber; // "EX01" is one, "EX" alone a word of a title
};

// The first entry whose whole token parses wins. When a shorter word such as "SP" matches only a
// prefix of "SPs", the trailing letters fail that entry and the scan goes on to the longer one.
// Two-letter words match only in capitals, so "Op" in a title is no extra.
const ExtraWord kExtras[] = {
    {u"NCOP", u"NCOP", false, false}, {u"NCED", u"NCED", false, false}, {u"OP", u"OP", true, false},
    {u"ED", u"ED", true, false},      {u"PV", u"PV", true, false},      {u"CM", u"CM", true, false},
    {u"SP", u"SP", true, false},      {u"SPs", u"SP", true, false},     {u"EX", u"EX", true, true},
    {u"Opening", u"OP", false, false}, {u"Ending", u"ED", false, false}, {u"Pilot", u"Pilot", false, false},
    {u"Preview", u"Preview", false, false}, {u"Trailer", u"Trailer", false, false}, {u"Teaser", u"Teaser", false, false},
    {u"Promo", u"PV", false, false},  {u"Menu", u"Menu", false, false},  {u"Special", u"SP", false, false},
    {u"Specials", u"SP", false, false}, {u"Omake", u"Omake", false, false}, {u"Bonus", u"Bonus", false, false},
    {u"Extra", u"Extra", false, false}, {u"Extras", u"Extra", false, false}, {u"Creditless", u"NC", false, false},
    {u"NC", u"NC", true, false},
};

struct ExtraToken {
    QStringView kind;
    std::optional<double> number;
    int version = 0;
    bool longWord = false;
};

// "OP", "OP4a", "NCED02v2", "EX01", "Preview": an extra's kind and number.
std::optional<ExtraToken> extraOf(QStringView token)
{
    // Most words start with no letter any extra starts with.
    if (token.isEmpty() || !QStringView(u"NOEPCSTMB").contains(token[0].toUpper()))
        return std::nullopt;
    for (const ExtraWord &extra : kExtras) {
        const qsizetype size = extra.word.size();
        if (token.size() < size || !token.startsWith(extra.word, extra.exactCase ? Qt::CaseSensitive : Qt::CaseInsensitive))
            continue;
        // Words longer than two letters, "NCOP" among them, are treated as long words by extraAt.
        ExtraToken found{extra.kind, std::nullopt, 0, size > 2};
        qsizetype i = size;
        if (i < token.size()) {
            const int number = readDigits(token, i, 3);
            if (number < 0)
                continue;
            found.number = number;
            // A lower-case letter after the number is skipped only when it ends the token or comes
            // before "v": "OP4a" and "OP4av2".
            if (i < token.size() && token[i] >= u'a' && token[i] <= u'z' && (i + 1 == token.size() || token[i + 1] == u'v'))
                ++i;  // "OP4a": a variant of the fourth opening
            found.version = readVersion(token, i);
            // Trailing text rejects this entry, and the scan moves on to later ones.
            if (i != token.size())
                continue;
        }
        // "EX" alone stays a word of a title, and only "EX01" is an extra.
        if (extra.needsNumber && !found.number)
            continue;
        return found;
    }
    return std::nullopt;
}

bool hasLetterOrNumber(QStringView text)
{
    for (QChar c : text) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

bool isOpenBracket(QChar c)
{
    return c == u'[' || c == u'(' || c == u'{' || c == u'\u3010' || c == u'\uFF08' || c == u'\uFF3B' || c == u'\u300C'
        || c == u'\u300E';
}

bool isCloseBracket(QChar c)
{
    return c == u']' || c == u')' || c == u'}' || c == u'\u3011' || c == u'\uFF09' || c == u'\uFF3D' || c == u'\u300D'
        || c == u'\u300F';
}

QChar closing(QChar open)
{
    switch (open.unicode()) {
    case u'[': return u']';
    case u'(': return u')';
    case u'{': return u'}';
    case u'\u3010': return u'\u3011';
    case u'\uFF08': return u'\uFF09';
    case u'\uFF3B': return u'\uFF3D';
    case u'\u300C': return u'\u300D';
    case u'\u300E': return u'\u300F';
    default: return {};
    }
}

// Doubled brackets ("[[Group]]") leave their stray halves at the ends of a bracket's text.
QStringView withoutStrayBrackets(QStringView text)
{
    // "[[Group]]" is cut at the first "]", so its text is "[Group" and the stray "[" is dropped
    // here.
    while (!text.isEmpty() && (isOpenBracket(text.front()) || isCloseBracket(text.front()) || text.front().isSpace()))
        text = text.mid(1);
    while (!text.isEmpty() && (isOpenBracket(text.back()) || isCloseBracket(text.back()) || text.back().isSpace()))
        text.chop(1);
    return text;
}

using Tokens = QVarLengthArray<QStringView, 32>;

// Tokens are views into `text`, which must outlive them, and runs of whitespace never give empty
// tokens.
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

// Of titles written in two scripts ("紙の鶴の港 / Paper Crane Harbor"), the one in Latin letters
// is the one the catalogue is searched by.
QString preferredTitle(const QString &title)
{
    if (!title.contains(u" / "))
        return title;
    const QStringList parts = title.split(QStringLiteral(" / "), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        for (QChar c : part) {
            // The first part with an ASCII letter wins. When no part has one, the first part is
            // used.
            if (c.unicode() < 128 && c.isLetter())
                return part.trimmed();
        }
    }
    return parts.isEmpty() ? title : parts.first().trimmed();
}

class Parser
{
public:
    // Results are written straight into `out` as parsing goes.
    explicit Parser(ReleaseName &out)
        : m_out(out)
    {
    }

    void run(QStringView base)
    {
        // The steps run in a fixed order. Brackets are cut first so their contents never become
        // title tokens, and separators are normalized afterwards on the free text alone.
        cutBrackets(base);
        normalizeSeparators();
        split(m_free, m_tokens);
        readTokens();
        // An episode in the free text wins over one read from a bracket.
        if (!m_out.episode && m_bracketEpisode)
            setEpisode(*m_bracketEpisode);
        // An extra such as "OP" already used its own number, so no bare number is sought.
        if (!m_out.episode && m_out.extra.isEmpty())
            bareNumber();
        // Versions from "[v2]", standalone "v2" tokens and extras are combined with the episode's
        // version by taking the highest.
        m_out.version = std::max(m_out.version, m_version);
        m_out.title = titleText(m_titleEnd);
        if (m_out.title.isEmpty())
            m_out.title = m_bracketTitle;
        m_out.title = preferredTitle(m_out.title);
        if (m_out.group.isEmpty())
            m_out.group = trailingGroup();
    }

private:
    void setEpisode(const EpisodeSpan &span)
    {
        m_out.episode = span.first;
        m_out.lastEpisode = span.last;
        // The version is overwritten along with the episode and merged again in run().
        m_out.version = span.version;
    }

    // The title ends at the earliest stop seen, whatever order the tokens are read in.
    void stopTitle(qsizetype at) { m_titleEnd = std::min(m_titleEnd, at); }

    // Bracketed parts leave the free text; what they hold is read on its own. Brackets that open
    // and never close, or close and never opened, read as spaces.
    void cutBrackets(QStringView base)
    {
        m_free.reserve(base.size() + 8);
        bool leading = true;
        int index = 0;
        qsizetype i = 0;
        // `leading` stays true while only spaces, dashes and stray brackets come before a bracket,
        // so "[Group] Title" and "- [Group] Title" both count as a leading bracket.
        while (i < base.size()) {
            const QChar close = closing(base[i]);
            // Brackets do not nest: an opener closes at the next matching closer of its own kind,
            // and an opener with none reads as a space.
            const qsizetype end = close.isNull() ? -1 : base.indexOf(close, i + 1);
            if (end < 0) {
                const QChar c = base[i];
                const bool stray = isOpenBracket(c) || isCloseBracket(c);
                if (!stray && !c.isSpace() && !isDash(base.mid(i, 1)))
                    leading = false;
                // Control characters, the stop among them, read as spaces.
                m_free.append(stray || c.unicode() < 0x20 ? QChar(u' ') : c);
                ++i;
                continue;
            }
            readBracket(withoutStrayBrackets(base.mid(i + 1, end - i - 1)), index++, leading);
            m_free.append(u' ');
            // No stop is left for leading brackets, so the title may begin after them.
            if (!leading)
                m_free.append(kBracketStop);
            m_free.append(u' ');
            i = end + 1;
            m_lastBracketEnd = i;
        }
        // True only when nothing but whitespace follows the last bracket, as in "Title - 05
        // [GROUP]". trailingGroup then reads that bracket as a group.
        m_endsWithBracket = m_lastBracketEnd > 0 && base.mid(m_lastBracketEnd).trimmed().isEmpty();
    }

    // A bracket that is all episode: "05", "05v2", "Ep 05", "S01E05", "第05話", "24 (END)", "01 of 24".
    std::optional<EpisodeSpan> bracketEpisode(const Tokens &words)
    {
        if (words.isEmpty())
            return std::nullopt;
        int season = 0;
        qsizetype rest = 1;
        std::optional<EpisodeSpan> span = episodeText(words[0]);
        if (!span)
            span = prefixedEpisode(words[0]);
        if (!span)
            span = seasonEpisode(words[0], season);
        if (!span)
            span = crossEpisode(words[0], season);
        if (!span)
            span = cjkEpisode(words[0]);
        // "Ep 05" spread over two words, so checking the trailing words starts after the number.
        if (!span && words.size() > 1 && isEpisodeWord(words[0])) {
            span = episodeText(words[1]);
            rest = 2;
        }
        // A lone year is not an episode.
        if (!span || (yearOf(words[0]) && words.size() == 1))
            return std::nullopt;
        for (qsizetype w = rest; w < words.size(); ++w) {
            // "01 of 24" skips the total, "v2" raises the version and loose tags such as "END" are
            // allowed. Any other word means the bracket is not all episode.
            if (equalsFold(words[w], u"of") && w + 1 < words.size() && episodeText(words[w + 1])) {
                ++w;
            } else if (const int version = versionToken(words[w])) {
                span->version = std::max(span->version, version);
            } else if (!isLooseTag(words[w])) {
                return std::nullopt;
            }
        }
        if (season)
            m_out.season = m_out.season ? m_out.season : season;
        return span;
    }

    bool bracketExtra(const Tokens &words)
    {
        if (words.isEmpty() || words.size() > 2)
            return false;
        auto extra = extraOf(words[0]);
        if (!extra)
            return false;
        if (words.size() == 2) {
            auto second = extraOf(words[1]);
            // "NC OP2" becomes an NCOP with number 2, and the second word's version is not kept.
            if (extra->kind == u"NC" && second && (second->kind == u"OP" || second->kind == u"ED")) {
                takeExtra({second->kind == u"OP" ? QStringView(u"NCOP") : QStringView(u"NCED"), second->number});
                return true;
            }
            const auto number = episodeText(words[1]);
            // "OP 02" takes its number from the second word, but "OP2 03" has two numbers and is
            // rejected.
            if (!number || extra->number)
                return false;
            extra->number = number->first;
        }
        // A lone "NC" or "Creditless" is not an extra by itself.
        if (extra->kind == u"NC")
            return false;
        takeExtra(*extra);
        return true;
    }

    void readBracket(QStringView content, int index, bool leading)
    {
        // A bracket that is only a year sets the year, and the first year wins.
        if (const int year = yearOf(content)) {
            m_out.year = m_out.year ? m_out.year : year;
            return;
        }
        QString spaced = content.toString();
        for (QChar &c : spaced) {
            // Inner brackets, commas and underscores are read as spaces, so "24 (END)" splits into
            // two words.
            if (c == u'_' || c == u',' || isOpenBracket(c) || isCloseBracket(c))
                c = u' ';
        }
        Tokens words;
        split(spaced, words);
        // A leading first bracket is never read as an episode, extra or version. It is a candidate
        // for the group, and only strict tags count in it.
        const bool first = index == 0 && leading;
        if (!first) {
            if (auto span = bracketEpisode(words)) {
                // The first bracket episode wins.
                m_bracketEpisode = m_bracketEpisode ? m_bracketEpisode : span;
                return;
            }
            if (bracketExtra(words))
                return;
            if (words.size() == 1 && versionToken(words[0])) {
                m_version = std::max(m_version, versionToken(words[0]));
                return;
            }
        }
        // A bracket holding the decoration word shown in isDecoration's example is skipped
        // entirely.
        if (content.contains(u"\u65B0\u756A"))
            return;
        // One tag word makes the whole bracket tags, so "[1080p HEVC]" or "[Mossy 1080p]" is never
        // a title or a group.
        if (content.isEmpty() || readTags(words, first))
            return;
        if (first) {
            m_out.group = content.toString();
            return;
        }
        // Control characters, the stop among them, read as spaces here too.
        QString text = content.toString();
        for (QChar &c : text) {
            if (c.unicode() < 0x20)
                c = u' ';
        }
        text = text.simplified();
        // The first plain bracket is kept as the fallback title and the last one for
        // trailingGroup. "[A] Title [B] [C]" gives "B" and "C".
        if (m_bracketTitle.isEmpty())
            m_bracketTitle = text;
        m_lastWords = text;
    }

    // Resolution, checksum, source and season words; whether any word was one.
    // A group's name may hold loose tag words ("Mossy Subs"), so the first bracket takes only strict ones.
    bool readTags(const Tokens &words, bool strict)
    {
        bool technical = false;
        for (qsizetype w = 0; w < words.size(); ++w) {
            const QStringView word = words[w];
            if (const QString resolution = resolutionOf(word); !resolution.isEmpty()) {
                // The first resolution read anywhere wins.
                m_out.resolution = m_out.resolution.isEmpty() ? resolution : m_out.resolution;
                technical = true;
            } else if (isChecksum(word)) {
                // A later checksum replaces an earlier one and is stored in upper case.
                m_out.checksum = word.toString().toUpper();
                technical = true;
            } else if (strict ? isTechnical(word) : isLooseTag(word)) {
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
        return technical;
    }

    // Underscores stand for spaces; so do dots in names that have no spaces ("Show.Name.S01E02"),
    // except between digits ("02.5"). A dash or dot glued to an episode word ("Title-ep1.BD") parts them.
    void normalizeSeparators()
    {
        m_free.replace(u'_', u' ');
        // A name that is one hyphenated run loses all its hyphens: "show-title-episode-5" becomes
        // four words.
        if (looksHyphenated())
            m_free.replace(u'-', u' ');
        const bool dotted = looksDotted();
        for (qsizetype i = 0; i < m_free.size(); ++i) {
            const QChar c = m_free[i];
            // In a dotted name every dot but a fraction's parts words. Otherwise a dot parts words
            // only between a digit and a letter.
            if (c == u'.' && (dotted ? !isFraction(i) : gluedAfterNumber(i)))
                m_free[i] = u' ';
            else if ((c == u'-' || c == u'.') && i > 0 && m_free[i - 1].isLetterOrNumber() && startsEpisodeWord(i + 1))
                m_free[i] = u' ';
        }
    }

    // "ep1", "EP.05", "episode.02" at `at`.
    [[nodiscard]] bool startsEpisodeWord(qsizetype at) const
    {
        const QStringView rest = QStringView(m_free).mid(at);
        for (QStringView word : {u"episode", u"ep"}) {
            if (!startsWithFold(rest, word))
                continue;
            const QStringView after = rest.mid(word.size());
            // The number may follow a dot ("ep.05"), but "ep." alone or "epic" does not start an
            // episode word.
            return !after.isEmpty() && (isDigit(after[0]) || (after[0] == u'.' && after.size() > 1 && isDigit(after[1])));
        }
        return false;
    }

    // "ep1.BD": a dot between a number and a word.
    [[nodiscard]] bool gluedAfterNumber(qsizetype dot) const
    {
        return dot > 0 && isDigit(m_free[dot - 1]) && dot + 1 < m_free.size() && m_free[dot + 1].isLetter();
    }

    // A dot between a number and one or two digits ("02.5"), not between two numbers ("E05.1080p").
    [[nodiscard]] bool isFraction(qsizetype dot) const
    {
        if (dot == 0 || !isDigit(m_free[dot - 1]))
            return false;
        qsizetype end = dot + 1;
        while (end < m_free.size() && isDigit(m_free[end]))
            ++end;
        // One or two digits after the dot and no letter or digit following: "02.5" is a fraction.
        // "E05.1080p" has four digits and "02.5a" a letter after them, so they are not.
        return end - dot - 1 >= 1 && end - dot - 1 <= 2 && (end == m_free.size() || !m_free[end].isLetterOrNumber());
    }

    // A name of words joined by hyphens alone ("Show-Title-05", "show-title-episode-5").
    [[nodiscard]] bool looksHyphenated() const
    {
        Tokens parts;
        split(m_free, parts);
        qsizetype words = 0;
        bool hyphens = false;
        for (QStringView part : parts) {
            if (part.size() == 1 && part[0] == kBracketStop)
                continue;
            ++words;
            // The loop skips stops, so with one counted word the flag comes from that word.
            hyphens = part.count(u'-') >= 2;
        }
        return words == 1 && hyphens;
    }

    // A dotted name has a run of text with two dots or more, or is one run with a dot.
    [[nodiscard]] bool looksDotted() const
    {
        Tokens parts;
        split(m_free, parts);
        qsizetype words = 0;
        bool dot = false;
        for (QStringView part : parts) {
            // Any run with two dots, such as "Show.Name.S01E02", makes the name dotted at once.
            if (part.count(u'.') >= 2)
                return true;
            if (part.size() == 1 && part[0] == kBracketStop)
                continue;
            ++words;
            const qsizetype at = part.indexOf(u'.');
            // A dot must sit inside the run, so ".hidden" or "Title." alone do not count.
            dot = dot || (at > 0 && at < part.size() - 1);
        }
        return words == 1 && dot;
    }

    void readTokens()
    {
        // The title runs to the last token unless a token stops it earlier.
        m_titleEnd = m_tokens.size();
        // readToken answers the last token it used, so the loop's increment skips any it used up.
        for (qsizetype i = 0; i < m_tokens.size(); ++i)
            i = readToken(i);
    }

    // Reads the token at `i`; answers the last token it used.
    qsizetype readToken(qsizetype i)
    {
        const QStringView token = m_tokens[i];
        const QStringView next = i + 1 < m_tokens.size() ? m_tokens[i + 1] : QStringView();
        int season = 0;
        if (token.size() == 1 && token[0] == kBracketStop) {
            stopTitle(i);
        } else if (isDecoration(token)) {
            // A decoration at the title's start moves the start past it, while one later ends the
            // title.
            if (i == m_titleStart)
                ++m_titleStart;
            else
                stopTitle(i);
        } else if (auto span = seasonEpisode(token, season)) {
            takeEpisode(*span, i);
            // A season marked in the free text replaces any season read before.
            m_out.season = season;
        } else if (auto cross = i > 0 ? crossEpisode(token, season) : std::nullopt) {
            takeEpisode(*cross, i);
            m_out.season = season;
        } else if (auto cjk = cjkEpisode(token)) {
            takeEpisode(*cjk, i);
        } else if (const int found = i > 0 ? std::max({seasonToken(token), gluedSeason(token), cjkSeason(token)}) : 0) {
            m_out.season = found;
            stopTitle(i);
        } else if (isSeasonWord(token) && !next.isEmpty() && next.toInt() > 0) {
            m_out.season = next.toInt();
            stopTitle(i);
            return i + 1;
        } else if (const int nth = ordinal(token); nth && isSeasonWord(next)) {
            m_out.season = nth;
            stopTitle(i);
            return i + 1;
        } else if (auto extra = m_out.episode ? std::nullopt : extraAt(i)) {
            stopTitle(i);
            if (extra->kind == u"NC") {
                m_extraCreditless = true;
                // The flag makes the following "OP" or "ED", read as the next token, be stored as
                // NCOP or NCED.
                return i;
            }
            if (!extra->number && extraNumberFollows(i)) {
                // extraNumberFollows has checked the next token, so "OP 02" gets number 2 and both
                // tokens are used up.
                extra->number = episodeText(next)->first;
                takeExtra(*extra);
                return i + 1;
            }
            takeExtra(*extra);
        } else if (auto prefixed = prefixedEpisode(token)) {
            takeEpisode(*prefixed, i);
        } else if (auto word = isEpisodeWord(token) ? episodeText(next) : std::nullopt) {
            takeEpisode(*word, i);
            return i + 1;
        } else if (auto dashed = isDash(token) && i > 0 ? episodeText(next) : std::nullopt) {
            takeEpisode(*dashed, i);
            return i + 1;
        } else if (auto counted = i > 0 ? countedEpisode(i) : std::nullopt) {
            takeEpisode(*counted, i);
            // The number, "of" and the total are all used.
            return i + 2;
        } else if (const int version = i > 0 ? versionToken(token) : 0) {
            m_version = std::max(m_version, version);
            stopTitle(i);
        } else if (const int year = yearOf(token); year && i > 0 && yearEndsTitle(i)) {
            m_out.year = m_out.year ? m_out.year : year;
            stopTitle(i);
        } else if (i > 0 && isTechnical(token)) {
            if (const QString resolution = resolutionOf(token); !resolution.isEmpty() && m_out.resolution.isEmpty())
                m_out.resolution = resolution;
            stopTitle(i);
        }
        return i;
    }

    // "20 of 25".
    [[nodiscard]] std::optional<EpisodeSpan> countedEpisode(qsizetype i) const
    {
        if (i + 2 >= m_tokens.size() || !equalsFold(m_tokens[i + 1], u"of") || !episodeText(m_tokens[i + 2]))
            return std::nullopt;
        return episodeText(m_tokens[i]);
    }

    [[nodiscard]] bool isStop(qsizetype i) const
    {
        // Positions before the first or past the last token count as stops, so the ends of the
        // name act like brackets.
        return i < 0 || i >= m_tokens.size() || (m_tokens[i].size() == 1 && m_tokens[i][0] == kBracketStop);
    }

    // An extra's word stands after the title: after a dash or a bracket, or last, or before
    // a number or the release's tags. A long word ("Preview") opens a name only when it is all of it.
    [[nodiscard]] std::optional<ExtraToken> extraAt(qsizetype i) const
    {
        auto extra = extraOf(m_tokens[i]);
        if (!extra)
            return std::nullopt;
        if (extra->kind == u"NC") {
            // "Creditless OP", "NC ED2": the next token is the extra.
            auto kind = i + 1 < m_tokens.size() ? extraOf(m_tokens[i + 1]) : std::nullopt;
            return kind && (kind->kind == u"OP" || kind->kind == u"ED") ? extra : std::nullopt;
        }
        // "Title - OP", "[Group] OP" and "NCOP OP"-like runs count as standing after the title.
        const bool after = i > 0 && (isDash(m_tokens[i - 1]) || isStop(i - 1) || extraOf(m_tokens[i - 1]));
        const qsizetype next = i + 1;
        // isStop is checked first, so m_tokens[next] is read only when it exists.
        const bool before = isStop(next) || isDash(m_tokens[next]) || isLooseTag(m_tokens[next]) || extraNumberFollows(i);
        if (i == 0)
            return (extra->longWord ? m_tokens.size() == 1 || isStop(next) : before) ? extra : std::nullopt;
        return after || before ? extra : std::nullopt;
    }

    [[nodiscard]] bool extraNumberFollows(qsizetype i) const
    {
        // A year after an extra word is not its number: in "OP 2019" the year is left for
        // yearEndsTitle.
        return i + 1 < m_tokens.size() && episodeText(m_tokens[i + 1]) && !yearOf(m_tokens[i + 1]);
    }

    void takeExtra(const ExtraToken &extra)
    {
        // The first extra wins.
        if (!m_out.extra.isEmpty())
            return;
        const bool creditless = m_extraCreditless;
        m_out.extra = extra.kind.toString();
        if (creditless && (extra.kind == u"OP" || extra.kind == u"ED"))
            m_out.extra.prepend(u"NC");
        // An extra's number becomes the episode when none is known: "NCED02" gives episode 2.
        if (extra.number && !m_out.episode)
            m_out.episode = extra.number;
        m_version = std::max(m_version, extra.version);
    }

    // A year stands last, or before a dash, a bracket, a number or a word of the release.
    [[nodiscard]] bool yearEndsTitle(qsizetype i) const
    {
        if (i + 1 >= m_tokens.size())
            return true;
        const QStringView next = m_tokens[i + 1];
        int season = 0;
        // Tokens are never empty, so next[0] always exists.
        return isDash(next) || next[0] == kBracketStop || episodeText(next) || isTechnical(next) || seasonToken(next)
            || seasonEpisode(next, season) || prefixedEpisode(next) || isSeasonWord(next);
    }

    void takeEpisode(const EpisodeSpan &span, qsizetype at)
    {
        // Only the first episode is kept, but every later episode token still ends the title.
        if (!m_out.episode)
            setEpisode(span);
        stopTitle(at);
    }

    // Without a marked episode, a plain number that ends the name or stands before a bracket,
    // a dash or the release's words is one ("Show Title 05 [720p]", "Title (2009) 04"). Not a
    // year, not a film's number ("Movie 9", "Gekijouban Title 2"), and not a decimal of a film's title ("Saga 1.11 (2009)").
    void bareNumber()
    {
        bool film = false;
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            const auto span = episodeText(m_tokens[i]);
            film = film || isFilmWord(m_tokens[i]);
            // A film word anywhere before a number rules out every later number, as in "Gekijouban
            // Title 2".
            if (!span || yearOf(m_tokens[i]) || film)
                continue;
            // A recap between episodes is "x.5"; other decimals name films ("Saga 2.22").
            const double part = span->first - std::floor(span->first);
            const bool fraction = part != 0;
            // Only "x.5" counts as a fraction, and only without a year: "Saga 1.11 (2009)" has a
            // year and two decimals, so it is skipped.
            if (fraction && (m_out.year || part != 0.5))
                continue;
            const qsizetype next = i + 1;
            const bool ends = isStop(next) || isLooseTag(m_tokens[next]);
            // "Show Title 05 [720p]" has 05 at index 2 with a stop next, so it is episode 5. A
            // number before a dash counts only when it is whole and is not the first token, so "86
            // - Title" stays a title.
            if (ends || (i > 0 && !fraction && isDash(m_tokens[next]))) {
                setEpisode(*span);
                stopTitle(i);
                return;
            }
        }
    }

    // "... [720p] - GROUP" or "..._-_GROUP": a release group after the release's words.
    [[nodiscard]] QString trailingGroup() const
    {
        const qsizetype n = m_tokens.size();
        // The dash must stand at or after the title's end, so "Title - Word" with no release words
        // before it is never read as a group.
        if (n >= 3 && isDash(m_tokens[n - 2]) && n - 2 >= m_titleEnd) {
            const QStringView word = m_tokens[n - 1];
            const QStringView before = m_tokens[n - 3];
            bool lower = false;
            for (QChar c : word)
                lower = lower || c.isLower();
            // The last word must not be a number, tag or extra. It must follow a bracket or tag,
            // or have no lower-case letters: "... [720p] - GROUP".
            if (hasLetterOrNumber(word) && !episodeText(word) && !isLooseTag(word) && !extraOf(word)
                && (isStop(n - 3) || isLooseTag(before) || !lower))
                return word.toString();
        }
        // The last bracket is a group only when it is one word, or two once an episode is known,
        // and differs from the title.
        const bool shortWords = !m_lastWords.contains(u' ') || (m_out.episode && m_lastWords.count(u' ') == 1);
        if (m_endsWithBracket && !m_lastWords.isEmpty() && m_lastWords != m_out.title && shortWords)
            return m_lastWords;
        return {};
    }

    [[nodiscard]] QString titleText(qsizetype end) const
    {
        qsizetype first = m_titleStart;
        // Leading dashes are skipped, and trailing dashes, pipes and commas are trimmed, so "Title
        // - 05" yields "Title".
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
        title = title.trimmed();
        // A title of punctuation alone is answered as empty.
        return hasLetterOrNumber(title) ? title : QString();
    }

    ReleaseName &m_out;
    QString m_free;
    Tokens m_tokens;
    // Token index where the title begins, moved past leading decorations.
    qsizetype m_titleStart = 0;
    // Token index where the title ends, lowered by stopTitle to the earliest stop.
    qsizetype m_titleEnd = 0;
    qsizetype m_lastBracketEnd = 0;
    bool m_endsWithBracket = false;
    bool m_extraCreditless = false;
    int m_version = 0;
    // Episode read from the first bracket that was all episode, used only when the free text has
    // none.
    std::optional<EpisodeSpan> m_bracketEpisode;
    QString m_bracketTitle;
    // Text of the last plain bracket, which trailingGroup may take as the group.
    QString m_lastWords;
};

// A short run of letters and digits after the last dot, at least one of them a letter.
QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot must not be the first character, and 2 to 5 characters must follow it. ".mkv" and
    // "x.a" have no extension.
    if (dot <= 0 || name.size() - dot - 1 < 2 || name.size() - dot - 1 > 5)
        return {};
    const QStringView tail = name.mid(dot + 1);
    bool letter = false;
    for (QChar c : tail) {
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            return {};
        letter = letter || c.isLetter();
    }
    // Only ASCII letters and digits with at least one letter qualify, and not a resolution:
    // "Title.05" and "Title.1080p" keep their tails.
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
            // The dot goes along with the extension.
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
    // The file's own name is parsed first, and the folders only fill in what it lacks.
    ReleaseName out = parseReleaseName(parts.takeLast());
    const bool titled = !out.title.isEmpty();
    // A titled file only borrows the season of a "Season 2" folder right above it.
    while (!parts.isEmpty()) {
        const ReleaseName folder = parseName(parts.takeLast(), false);
        // "Extras", "Specials", "NCOP": the files below are extras of the series further up.
        if (!folder.extra.isEmpty() && folder.title.isEmpty()) {
            if (out.extra.isEmpty())
                out.extra = folder.extra;
            continue;
        }
        if (!out.season)
            out.season = folder.season;
        // A titled file stops at the first titled folder and takes neither its year nor its title.
        if (titled && !folder.title.isEmpty())
            break;
        if (!out.year)
            out.year = folder.year;
        if (titled)
            continue;
        if (!folder.title.isEmpty()) {
            // An untitled file takes the first titled folder's title and group, and the walk ends
            // there.
            out.title = folder.title;
            if (out.group.isEmpty())
                out.group = folder.group;
            break;
        }
    }
    return out;
}
