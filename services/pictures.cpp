/*
 * Renders PNG pictures on demand for request paths: covers, banners, episode stills and character
 * or staff busts, each drawn with QPainter from catalogue data. registerPictures gives the host a
 * handler that shares one Pictures object. Its answer method first looks up the exact path in a
 * byte cache. On a miss, draw picks the picture kind by matching the path against four patterns,
 * then the result is PNG-encoded and stored. A path that matches no pattern, names an unknown
 * title, person or slug, or asks for a banner of a title without one gets notFound. The cache
 * never holds more than cacheLimit entries.
 */
#include "pictures.h"
#include "demo_random.h"

#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <cmath>
#include <memory>

namespace {
// Cap on cached PNGs. Reaching it empties the whole cache rather than evicting a single entry.
constexpr qsizetype cacheLimit = 600;

// The QBuffer writes straight into the returned byte array, so the PNG is encoded in memory with
// no file involved.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pixel size is floored at 6 for sizes derived from small areas. For example, the 100x141
// cover has a 47.94-pixel band, which gives a 9-pixel bold line and a 7-pixel regular line.
QFont fontOf(int pixels, bool bold = true)
{
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(qMax(6, pixels));
    font.setBold(bold);
    return font;
}

/// The title's figure over its colour: rings, stripes, hills or a star.
void drawScene(QPainter &p, const QRectF &area, const DemoTitle &title)
{
    // A diagonal gradient from a lighter to a darker shade of the title's colour fills the whole
    // area before any figure is drawn.
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, title.paint.lighter(135));
    gradient.setColorAt(1, title.paint.darker(170));
    p.fillRect(area, gradient);
    DemoRandom rng(std::uint64_t(title.id) * 2654435761u);
    const qreal unit = qMin(area.width(), area.height());
    p.setPen(Qt::NoPen);
    // The accent hue sits 150 degrees round from the title's hue, with alpha 150. Hue 300 gives
    // (300+150)%360 = 90. A grey colour, whose hsvHue is -1, gives 149.
    const QColor accent = QColor::fromHsv((title.paint.hsvHue() + 150) % 360, 120, 245, 150);
    switch (title.shape) {
    case 0:
        // Discs go from largest (radius 0.6·unit at i=5) to smallest, so each smaller one is
        // painted over the larger. Odd i uses the accent colour.
        for (int i = 5; i > 0; --i) {
            p.setBrush(i % 2 ? accent : title.paint.lighter(160));
            const QPointF centre(area.left() + area.width() * 0.65, area.top() + area.height() * 0.35);
            p.drawEllipse(centre, unit * 0.12 * i, unit * 0.12 * i);
        }
        break;
    case 1:
        p.setBrush(accent);
        // Each band's top edge is shifted right by the full height. Starting x at -height makes
        // the first band's top reach the left edge, so the slanted bands cover the whole width.
        // Bands are 0.1·unit wide and step every 0.22·unit.
        for (qreal x = -area.height(); x < area.width(); x += unit * 0.22) {
            const QPolygonF band({QPointF(area.left() + x, area.bottom()), QPointF(area.left() + x + unit * 0.1, area.bottom()),
                                  QPointF(area.left() + x + unit * 0.1 + area.height(), area.top()),
                                  QPointF(area.left() + x + area.height(), area.top())});
            p.drawPolygon(band);
        }
        break;
    case 2:
        // Three ridges are painted back to front, each 0.15 of the height lower than the one
        // before. The middle ridge uses the accent colour. Every point is raised by a random
        // amount taken from rng.
        for (int layer = 0; layer < 3; ++layer) {
            p.setBrush(layer == 1 ? accent : title.paint.darker(120 + layer * 30));
            QPainterPath hills(QPointF(area.left(), area.bottom()));
            // Steps of width/6 give seven points. The +1 keeps the right-edge point despite
            // floating-point drift.
            for (qreal x = 0; x <= area.width() + 1; x += area.width() / 6)
                hills.lineTo(area.left() + x, area.top() + area.height() * (0.45 + 0.15 * layer) - rng.range(0, int(unit * 0.2)));
            hills.lineTo(area.bottomRight());
            p.drawPath(hills);
        }
        break;
    // Any shape value other than 0, 1 or 2 gets the star.
    default: {
        p.setBrush(accent);
        QPolygonF star;
        const QPointF centre(area.left() + area.width() * 0.5, area.top() + area.height() * 0.4);
        // Ten vertices alternate between the outer radius (0.38·unit, even i) and the inner radius
        // (0.16·unit, odd i), 36° apart. They start at -90°, which points straight up because
        // image y grows downward.
        for (int i = 0; i < 10; ++i) {
            const qreal radius = unit * (i % 2 ? 0.16 : 0.38);
            const qreal angle = M_PI / 5 * i - M_PI / 2;
            star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        }
        p.drawPolygon(star);
    }
    }
}

/// A dark band along the bottom with the title's names.
void drawNames(QPainter &p, const QRectF &area, const DemoTitle &title, const QString &extra = {})
{
    // The band covers the bottom 34% of the area. Text is inset by 5% of the width at the sides
    // and 6% of the band at the top and bottom. The native name goes at the top in bold, and
    // romaji plus any extra text goes at the bottom.
    const qreal band = area.height() * 0.34;
    const QRectF box(area.left(), area.bottom() - band, area.width(), band);
    p.fillRect(box, QColor(0, 0, 0, 150));
    const QRectF inner = box.adjusted(area.width() * 0.05, band * 0.06, -area.width() * 0.05, -band * 0.06);
    p.setPen(Qt::white);
    p.setFont(fontOf(int(band * 0.2)));
    p.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title.native);
    p.setFont(fontOf(int(band * 0.16), false));
    p.drawText(inner, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
               extra.isEmpty() ? title.romaji : title.romaji + QStringLiteral(" · ") + extra);
}

// Format_RGB32 is opaque. The gradient in drawScene paints every pixel, so no uninitialised memory
// shows.
QImage titlePicture(const DemoTitle &title, QSize size, const QString &extra = {})
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawScene(p, QRectF(QPointF(0, 0), size), title);
    drawNames(p, QRectF(QPointF(0, 0), size), title, extra);
    return image;
}

/// A banner keeps its lower right free: the client writes the title there itself.
QImage bannerPicture(const DemoTitle &title)
{
    // The size is fixed at 1280x320, and only the romaji title is written, in an 800x40 box at the
    // top left.
    QImage image(1280, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawScene(p, QRectF(image.rect()), title);
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(fontOf(22));
    p.drawText(QRectF(24, 16, 800, 40), Qt::AlignLeft | Qt::AlignTop, title.romaji);
    return image;
}

/// A bust in the person's colour with their name.
QImage personPicture(int id, const QString &name, bool staff)
{
    QImage image(200, 300, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The hue comes from the name's hash, so the same name always gives the same colour whatever
    // the id. Staff get low saturation and a much darker silhouette.
    const QColor colour = QColor::fromHsv(int(demoHash(name) % 360), staff ? 40 : 150, staff ? 200 : 225);
    p.fillRect(image.rect(), colour);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(staff ? 250 : 180));
    p.drawEllipse(QPointF(100, 110), 48, 52);
    // The body runs from y 175 to 325, past the 300-pixel bottom, so the shoulders are cut off by
    // the image edge.
    p.drawRoundedRect(QRectF(30, 175, 140, 150), 60, 60);
    p.setPen(Qt::white);
    p.setFont(fontOf(18));
    p.drawText(QRectF(8, 240, 184, 56), Qt::AlignCenter | Qt::TextWordWrap, name);
    p.setFont(fontOf(11, false));
    p.drawText(QRectF(8, 6, 184, 20), Qt::AlignRight, QStringLiteral("#%1").arg(id));
    return image;
}

// Keeps a reference to the catalogue, which must outlive it, and a path-keyed cache of encoded
// PNGs.
class Pictures
{
public:
    explicit Pictures(const DemoCatalogue &catalogue) : m_catalogue(catalogue) {}

    ServiceResponse answer(const ServiceRequest &request)
    {
        // The cache is keyed by the full request path. Both hits and fresh draws carry a one-day
        // (86400 s) Cache-Control header.
        if (const auto cached = m_cache.constFind(request.path); cached != m_cache.cend())
            return {200, "image/png", *cached, {{"Cache-Control", "max-age=86400"}}};
        const std::optional<QImage> image = draw(request.path);
        if (!image)
            return ServiceResponse::notFound();
        // Clearing before the insert keeps the size at 600 or below.
        if (m_cache.size() >= cacheLimit)
            m_cache.clear();
        const QByteArray bytes = png(*image);
        m_cache.insert(request.path, bytes);
        return {200, "image/png", bytes, {{"Cache-Control", "max-age=86400"}}};
    }

private:
    std::optional<QImage> draw(const QString &path) const
    {
        static const QRegularExpression cover(QStringLiteral("^/images/cover/(\\d+)-(xl|l|m)\\.png$"));
        static const QRegularExpression banner(QStringLiteral("^/images/banner/(\\d+)\\.png$"));
        // The greedy (.+) takes everything up to the last "-digits", so hyphenated slugs work:
        // "/images/episode/my-show-12.png" gives slug "my-show" and episode "12".
        static const QRegularExpression episode(QStringLiteral("^/images/episode/(.+)-(\\d+)\\.png$"));
        static const QRegularExpression person(QStringLiteral("^/images/(character|staff)/(\\d+)\\.png$"));
        if (const auto m = cover.match(path); m.hasMatch()) {
            const DemoTitle *title = m_catalogue.title(m.captured(1).toInt());
            const QString size = m.captured(2);
            // "xl" is 460x650 and "l" is 230x325. The only other size the pattern admits is "m",
            // at 100x141.
            const QSize pixels = size == QLatin1String("xl") ? QSize(460, 650) : size == QLatin1String("l") ? QSize(230, 325) : QSize(100, 141);
            return title ? std::optional(titlePicture(*title, pixels)) : std::nullopt;
        }
        if (const auto m = banner.match(path); m.hasMatch()) {
            const DemoTitle *title = m_catalogue.title(m.captured(1).toInt());
            // A title whose hasBanner is false answers 404 even though its id exists.
            return title && title->hasBanner ? std::optional(bannerPicture(*title)) : std::nullopt;
        }
        if (const auto m = episode.match(path); m.hasMatch()) {
            const DemoTitle *title = m_catalogue.titleBySlug(m.captured(1));
            return title ? std::optional(titlePicture(*title, QSize(384, 216), QStringLiteral("EP %1").arg(m.captured(2))))
                         : std::nullopt;
        }
        if (const auto m = person.match(path); m.hasMatch())
            return drawPerson(m.captured(1) == QLatin1String("staff"), m.captured(2).toInt());
        return std::nullopt;
    }

    std::optional<QImage> drawPerson(bool staff, int id) const
    {
        if (staff) {
            const DemoStaff *member = m_catalogue.staffMember(id);
            return member ? std::optional(personPicture(id, member->given.romaji + QLatin1Char(' ') + member->family.romaji, true))
                          : std::nullopt;
        }
        // Characters have no direct lookup, so every title's cast is scanned. The first character
        // with the id wins.
        for (const DemoTitle &title : m_catalogue.titles()) {
            for (const DemoCharacter &c : title.characters) {
                if (c.id == id)
                    return personPicture(id, c.given.romaji + QLatin1Char(' ') + c.family.romaji, false);
            }
        }
        return std::nullopt;
    }

    const DemoCatalogue &m_catalogue;
    QHash<QString, QByteArray> m_cache;
};
}

void registerPictures(ServiceHost &host, const DemoCatalogue &catalogue)
{
    // The shared_ptr keeps a single Pictures object and its cache alive for as long as the host
    // holds the handler, since every copy of the lambda shares it.
    const auto pictures = std::make_shared<Pictures>(catalogue);
    host.handle(QStringLiteral("/images/"), [pictures](const ServiceRequest &r) { return pictures->answer(r); });
}
