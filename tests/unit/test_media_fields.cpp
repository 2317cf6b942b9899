/*
 * Checks the rules that turn catalogue JSON into what the screens show: a score's text, how a JSON
 * value reads when interpolated, which title and which image a record yields, and what a
 * description keeps. Each rule is driven by a data table of small JSON or HTML fixtures, parsed by
 * the json helper. The last test builds a QML component from the Ketra module. It confirms that
 * Records reaches the same title, image and description rules when given MediaRecord objects and a
 * null record.
 */
#include "core/media_fields.h"
#include "core/media_record.h"
#include "core/records_view.h"

#include "support/test_main.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the static Ketra QML plugin, so that "import Ketra" resolves in the component built at the
// end.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// The text expected whenever no title can be found, and also for a null record in QML.
const QString kNoTitle = QStringLiteral("  👾  ");

// A fixture that fails to parse aborts the run with qFatal, instead of being tested as an empty
// object.
QJsonObject json(const QString &text)
{
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8(), &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s", qPrintable(text));
    return object;
}
}

class TestMediaFields : public QObject
{
    Q_OBJECT

private slots:
    // Scores on a 0 to 100 scale read as tenths with at least one decimal: 85 gives "8.5", 80
    // gives "8.0", 7 gives "0.7" and 72.5 gives "7.25". Null, absent or text values give no text
    // at all.
    void scoreMark_data()
    {
        QTest::addColumn<QJsonValue>("score");
        QTest::addColumn<QString>("text");
        QTest::newRow("85") << QJsonValue(85) << QStringLiteral("8.5");
        QTest::newRow("80") << QJsonValue(80) << QStringLiteral("8.0");
        QTest::newRow("100") << QJsonValue(100) << QStringLiteral("10.0");
        QTest::newRow("0") << QJsonValue(0) << QStringLiteral("0.0");
        QTest::newRow("7") << QJsonValue(7) << QStringLiteral("0.7");
        QTest::newRow("a real score") << QJsonValue(72.5) << QStringLiteral("7.25");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("a text is no score") << QJsonValue(QStringLiteral("85")) << QString();
    }

    void scoreMark()
    {
        QFETCH(QJsonValue, score);
        QFETCH(QString, text);
        QCOMPARE(::scoreText(score).value_or(QString()), text);
    }

    // JSON values as text interpolation writes them: the facts and links of the detail page.
    void interpolatedText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole number") << QJsonValue(3) << QStringLiteral("3");
        QTest::newRow("real number") << QJsonValue(2.5) << QStringLiteral("2.5");
        QTest::newRow("text") << QJsonValue(QStringLiteral("JP")) << QStringLiteral("JP");
        // Null and undefined both read as "null", and a boolean reads as its word.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("null");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("null");
        QTest::newRow("boolean") << QJsonValue(false) << QStringLiteral("false");
    }

    void interpolatedText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(interpolated(value), text);
    }

    // A plain string title wins outright. Otherwise the first present key among native,
    // userPreferred, japanese, english and romaji is taken. Null values are skipped, but an empty
    // string counts and is returned as it is.
    void titleRule_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("title");

        QTest::newRow("plain string") << R"({"title":"T"})" << "T";
        QTest::newRow("string wins over the anime's title object")
            << R"({"title":"T","anime":{"title":{"native":"N"}}})" << "T";
        QTest::newRow("native first") << R"({"title":{"english":"E","native":"N","romaji":"R"}})" << "N";
        QTest::newRow("userPreferred before japanese")
            << R"({"title":{"japanese":"J","userPreferred":"U","romaji":"R"}})" << "U";
        QTest::newRow("japanese before english") << R"({"title":{"english":"E","japanese":"J"}})" << "J";
        QTest::newRow("english before romaji") << R"({"title":{"english":"E","romaji":"R"}})" << "E";
        QTest::newRow("null keys are skipped")
            << R"({"title":{"native":null,"userPreferred":null,"english":"E"}})" << "E";
        QTest::newRow("romaji last") << R"({"title":{"romaji":"R"}})" << "R";
        QTest::newRow("empty text is present and not null") << R"({"title":{"native":"","english":"E"}})" << "";
        QTest::newRow("no title") << R"({"id":1})" << kNoTitle;
        QTest::newRow("null title") << R"({"title":null})" << kNoTitle;
        QTest::newRow("title object with none of the five keys") << R"({"title":{"full":"F"}})" << kNoTitle;
        QTest::newRow("title object with all five null")
            << R"({"title":{"native":null,"userPreferred":null,"japanese":null,"english":null,"romaji":null}})" << kNoTitle;
    }

    void titleRule()
    {
        QFETCH(QString, record);
        QFETCH(QString, title);
        // The rule is reached through getEnimeTitle on the parsed record.
        QCOMPARE(getEnimeTitle(json(record)), title);
    }

    // A record with an "anime" key takes its own image, or else the anime's cover, and ignores its
    // own coverImage. An AniList cover object yields only large, never medium.
    void imageRule_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QString>("image");

        QTest::newRow("AniList cover object gives large")
            << R"({"coverImage":{"large":"L","medium":"M"}})" << false << "L";
        QTest::newRow("AniList cover as text") << R"({"coverImage":"C"})" << false << "C";
        QTest::newRow("Enime image") << R"({"anime":{"coverImage":"A"},"image":"I","coverImage":"C"})" << false << "I";
        QTest::newRow("Enime without image gives the anime's cover")
            << R"({"anime":{"coverImage":"A"},"coverImage":"C"})" << false << "A";
        QTest::newRow("Enime with null image gives the anime's cover")
            << R"({"anime":{"coverImage":"A"},"image":null})" << false << "A";
        // With the cover flag the record's own coverImage is used, and there is no fallback to the
        // anime's cover, as the last row shows.
        QTest::newRow("cover flag takes the record's own cover on an Enime record")
            << R"({"anime":{"coverImage":"A"},"image":"I","coverImage":"C"})" << true << "C";
        QTest::newRow("cover flag on an AniList record")
            << R"({"coverImage":{"large":"L"}})" << true << "L";
        QTest::newRow("no cover address at all") << R"({"id":1})" << false << "";
        QTest::newRow("cover object without large") << R"({"coverImage":{"medium":"M"}})" << false << "";
        QTest::newRow("Enime record whose anime has no cover") << R"({"anime":{}})" << false << "";
        // A null anime still marks the record as one with an anime key, so even its own cover is
        // not used.
        QTest::newRow("Enime record with null anime") << R"({"anime":null,"coverImage":"C"})" << false << "";
        QTest::newRow("cover flag on a record without cover") << R"({"anime":{"coverImage":"A"}})" << true << "";
    }

    void imageRule()
    {
        QFETCH(QString, record);
        QFETCH(bool, cover);
        QFETCH(QString, image);
        QCOMPARE(getEnimeImage(json(record), cover), image);
    }

    // What a description shows: style and script elements go with their contents, whatever their
    // case, attributes or closing; pictures go; the rest of the markup stays.
    void shownDescriptionRule_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::newRow("style element") << "<style>p { color: red }</style><p>Kept</p>" << "<p>Kept</p>";
        QTest::newRow("script element between text") << "A<script>alert('x')</script>B" << "AB";
        QTest::newRow("upper case, attributes, blanks in the tags")
            << "A< SCRIPT type=\"text/javascript\" >x()</ script >B<Style media=all>b{}</STYLE>C" << "ABC";
        QTest::newRow("contents spanning lines") << "A<style>\np {\n}\n</style>B" << "AB";
        QTest::newRow("two elements, both dropped") << "<script>1</script>A<script>2</script>" << "A";
        // An element that is never closed takes everything after it, and so does an opening tag
        // cut short.
        QTest::newRow("left open runs to the end") << "A<style>p{} and more" << "A";
        QTest::newRow("an opening cut short") << "A<script src=x" << "A";
        // Only whole tag names match, so styled is kept.
        QTest::newRow("a tag whose name only starts so") << "<styled>x</styled>" << "<styled>x</styled>";
        QTest::newRow("picture and style") << "<img src=x><style>s</style><b>B</b>" << "<b>B</b>";
        // Traced: dropping the inner script element joins "<scr" and "ipt>" into a new script
        // element. That element must go too, leaving only Z.
        QTest::newRow("nested into another's pieces") << "<scr<script>x</script>ipt>y</script>Z" << "Z";
    }

    void shownDescriptionRule()
    {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        QCOMPARE(shownDescription(html), shown);
    }

    void viewsReachTheRulesThroughRecords()
    {
        const MediaRecordPtr record = MediaRecord::create(json(R"({"title":{"english":"E"},"coverImage":{"large":"L"}})"));
        QQmlEngine engine;
        // qrc:/qt/qml is where Qt places QML modules built into the resources, so the engine can
        // find Ketra there.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        const MediaRecordPtr plain = MediaRecord::create(json(R"({"title":"Plain","anime":{}})"));
        const MediaRecordPtr release = MediaRecord::create(json(R"({"anime":{"coverImage":"A"},"coverImage":"C"})"));
        engine.rootContext()->setContextProperty(QStringLiteral("shared"), record.data());
        engine.rootContext()->setContextProperty(QStringLiteral("plain"), plain.data());
        engine.rootContext()->setContextProperty(QStringLiteral("release"), release.data());
        QQmlComponent component(&engine);
        // Covers a record with a title object and cover object, a plain string title on a record
        // with an empty anime, the cover flag on a record with an anime, a null record, and a
        // description with a script element.
        component.setData(R"(import QtQml
import Ketra
QtObject {
    property string handleTitle: Records.title(shared)
    property string handleImage: Records.image(shared)
    property string mapTitle: Records.title(plain)
    property string mapImage: Records.image(release, true)
    property string nothing: Records.title(null)
    property string description: Records.shownDescription("<script>x()</script>Shown")
})", QUrl());
        // The unique_ptr owns the created object and deletes it before the engine goes out of
        // scope.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("handleTitle").toString(), QStringLiteral("E"));
        QCOMPARE(object->property("handleImage").toString(), QStringLiteral("L"));
        QCOMPARE(object->property("mapTitle").toString(), QStringLiteral("Plain"));
        // The cover flag gives the record's own cover C, not the anime's A.
        QCOMPARE(object->property("mapImage").toString(), QStringLiteral("C"));
        QCOMPARE(object->property("nothing").toString(), kNoTitle);
        QCOMPARE(object->property("description").toString(), QStringLiteral("Shown"));
    }
};

KETRA_TEST_MAIN(TestMediaFields)

#include "test_media_fields.moc"
