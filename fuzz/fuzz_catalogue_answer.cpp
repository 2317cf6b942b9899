// The answer decoding and the normalised cache: answers of any shape never crash them, and an
// answer that the cache accepts reads back whole. The first byte picks the document, the rest
// is the answer body; a valid answer is stored first, so that merging is exercised too.
// fuzz-sources: src/graphql/document.cpp src/graphql/lexer.cpp src/graphql/parser.cpp src/graphql/printer.cpp src/graphql/values.cpp src/catalogue/normalized_cache.cpp src/catalogue/graphql_answer.cpp
// fuzz-seeds: fuzz/seeds/fuzz_catalogue_answer
#include "catalogue/graphql_answer.h"
#include "graphql/graphql.h"
#include "catalogue/normalized_cache.h"

#include <QFile>
#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

namespace {
// Pairs a query document (with __typename added) with its variables (with defaults filled in), as
// the cache is given them.
struct Subject {
    GraphQL::Document document;
    QJsonObject variables;
};

// Filled once in `LLVMFuzzerInitialize` and only read by each input.
std::vector<Subject> &subjects()
{
    static std::vector<Subject> all;
    return all;
}

// The records of a page that was stored before the answer arrives.
QHash<QString, CacheRecord> &storedRecords()
{
    // Each input copies these into fresh `MemoryRecords`, so no input sees another input's writes.
    static QHash<QString, CacheRecord> records;
    return records;
}

// Aborts on a missing or unparsable query file, so a broken setup stops the fuzzer instead of
// running on an empty subject.
Subject load(const char *file, const char *variables)
{
    QFile source(QStringLiteral(KETRA_SOURCE_DIR "/src/catalogue/queries/") + QLatin1String(file));
    if (!source.open(QIODevice::ReadOnly))
        std::abort();
    GraphQL::ParseResult parsed = GraphQL::parse(QString::fromUtf8(source.readAll()));
    if (!parsed.ok())
        std::abort();
    GraphQL::addTypename(parsed.document);
    const GraphQL::Operation &operation = *parsed.document.operation();
    const QJsonObject given = QJsonDocument::fromJson(variables).object();
    return {std::move(parsed.document), GraphQL::variablesWithDefaults(operation, given)};
}

// A fixed clock in milliseconds keeps runs repeatable. `kDay` is the lifetime given to the cache.
constexpr qint64 kNow = 1'700'000'000'000;
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
// A one-media page answer for the media_page subject, normalised at startup so later answers merge
// into existing records.
constexpr char kStored[] = R"({"data":{"Page":{"pageInfo":{"total":2,"perPage":20,"currentPage":1,"lastPage":1,"hasNextPage":false,"__typename":"PageInfo"},"media":[{"id":1,"countryOfOrigin":"JP","idMal":null,"status":"FINISHED","isAdult":false,"description":"d","title":{"userPreferred":"u","romaji":"r","english":null,"native":"n","__typename":"MediaTitle"},"bannerImage":null,"coverImage":{"extraLarge":"x","large":"l","medium":"m","color":null,"__typename":"MediaCoverImage"},"episodes":12,"season":"WINTER","popularity":5,"favourites":1,"averageScore":60,"format":"TV","seasonYear":2020,"genre":["Action"],"nextAiringEpisode":null,"externalLinks":[{"id":10,"site":"s","url":"u","__typename":"MediaExternalLink"}],"siteUrl":"s","__typename":"Media"}],"__typename":"Page"},"__typename":"Query"}})";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The order matters. `front()` must be media_page for `kStored`, and the first input byte
    // modulo 3 selects: byte 7 gives 1, which is airing_schedule.
    subjects().push_back(load("media_page.graphql", R"({"page":1,"size":20,"search":"a"})"));
    subjects().push_back(load("airing_schedule.graphql", R"({"airingAt_greater":1,"airingAt_lesser":2})"));
    subjects().push_back(load("media_characters.graphql", R"({"id":1})"));
    MemoryRecords records;
    const Subject &page = subjects().front();
    const auto stored = decodeGraphQLAnswer(kStored).data;
    const auto written = stored ? NormalizedCache(records, kDay).normalize(*page.document.operation(), page.variables, *stored, kNow)
                                : std::nullopt;
    // Aborts if the stored page fails to decode or normalise, since every merge case rests on it.
    if (!written)
        std::abort();
    storedRecords() = *written;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no selector byte.
    if (size == 0)
        return 0;
    const Subject &subject = subjects().at(data[0] % subjects().size());
    const GraphQL::Operation &operation = *subject.document.operation();
    MemoryRecords records;
    records.write(storedRecords());
    NormalizedCache cache(records, kDay);
    const GraphQLAnswer answer = decodeGraphQLAnswer(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
    // Undecodable answers and answers the cache refuses simply end the input. Only an accepted
    // answer must read back.
    if (!answer.data)
        return 0;
    const auto written = cache.normalize(operation, subject.variables, *answer.data, kNow);
    if (!written)
        return 0;
    records.write(*written);
    // Reading at `kNow` must succeed. Reading two days later, past the lifetime, only has to not
    // crash, and its result is ignored.
    if (!cache.read(operation, subject.variables, kNow))
        std::abort();
    (void)cache.read(operation, subject.variables, kNow + 2 * kDay);
    return 0;
}
