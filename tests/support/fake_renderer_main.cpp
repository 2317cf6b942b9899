// A fake DLNA renderer on 127.0.0.1 for runs by hand: prints the "address:port" to put in the
// setting "dlnaSearchTargets" and serves until ended.
#include "support/fake_renderer.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <cstdio>

// Run by hand with --name, --type or --fault; every other setting keeps the Options defaults.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // The last field is the default, and it matches the friendly name Options already carries, so
    // leaving --name out changes nothing.
    parser.addOption({QStringLiteral("name"), QStringLiteral("Friendly name."), QStringLiteral("name"),
                      QStringLiteral("DLNA Peer")});
    parser.addOption({QStringLiteral("type"), QStringLiteral("Device type."), QStringLiteral("type"),
                      QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1")});
    // A flag with no value: isSet picks only between Fault and Success, so BadRequest and Silent
    // can't be chosen from here.
    parser.addOption({QStringLiteral("fault"), QStringLiteral("Answer every action with a UPnP fault.")});
    parser.process(app);

    FakeRenderer::Options options;
    options.friendlyName = parser.value(QStringLiteral("name"));
    options.deviceType = parser.value(QStringLiteral("type"));
    options.soap = parser.isSet(QStringLiteral("fault")) ? FakeRenderer::Soap::Fault : FakeRenderer::Soap::Success;
    FakeRenderer renderer(options);
    // Flushing at once lets a script that reads this line through a pipe get it before the event
    // loop starts.
    std::printf("%s\n", qPrintable(renderer.searchTarget()));
    std::fflush(stdout);
    // The renderer lives on main's stack, so it answers searches and requests until the event loop
    // quits.
    return app.exec();
}
