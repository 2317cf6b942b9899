// The release-name parser: no file name or path crashes it, and what it reads is well formed.
// fuzz-sources: src/library/release_name.cpp
// fuzz-seeds: fuzz/seeds/fuzz_release_name
// fuzz-dict: fuzz/release_name.dict
#include "library/release_name.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Aborts on an impossible reading: a negative episode; an episode range whose end is missing its
// start or is not past it (3–5 passes, 5–5 aborts); a year outside 1950..2099; a checksum that is
// not 8 upper-case characters; an extension not in lower case; a title with U+0001 or surrounding
// space; or a resolution not ending in p.
void check(const ReleaseName &name)
{
    if (name.episode && *name.episode < 0)
        std::abort();
    if (name.lastEpisode && (!name.episode || *name.lastEpisode <= *name.episode))
        std::abort();
    if (name.version < 0 || name.season < 0 || (name.year && (name.year < 1950 || name.year > 2099)))
        std::abort();
    if (!name.checksum.isEmpty() && (name.checksum.size() != 8 || name.checksum != name.checksum.toUpper()))
        std::abort();
    if (name.extension != name.extension.toLower() || name.title.contains(QChar(0x1)) || name.title != name.title.trimmed())
        std::abort();
    if (!name.resolution.isEmpty() && !name.resolution.endsWith(u'p'))
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReleaseName name = parseReleaseName(text);
    check(name);
    // Parsing the same text twice must give equal results.
    if (parseReleaseName(text) != name)
        std::abort();
    check(parseReleasePath(text));
    return 0;
}
