/*
 * Starts the demo services process: it reads the port, data directory and log file options, binds
 * a ServiceHost to the loopback address, registers the update metadata and demo service routes,
 * and then runs the Qt event loop. It prints the bound port so that a caller can learn which free
 * port was chosen when it asked for 0.
 */
#include "demo_services.h"
#include "service_host.h"
#include "update_metadata.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // A GUI application object: the demo pictures are drawn with QPainter.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // This must come after the qputenv call, because the platform plugin is chosen when the
    // application object is built.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."), QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("data"), QStringLiteral("Directory of the demo media and files."), QStringLiteral("DIR"), QStringLiteral(".")});
    parser.addOption({QStringLiteral("log"), QStringLiteral("Request log, one JSON line a request."), QStringLiteral("FILE")});
    parser.process(app);

    ServiceHost host(parser.value(QStringLiteral("data")), parser.value(QStringLiteral("log")));
    const quint16 port = host.listen(parser.value(QStringLiteral("port")).toUShort());
    // host.listen returns the port it bound, so 0 here means the listen failed, even when --port 0
    // asked for any free port.
    if (!port) {
        std::fprintf(stderr, "ketra-services: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    registerUpdateMetadata(host);
    registerDemoServices(host);
    std::printf("listening on http://127.0.0.1:%u\n", unsigned(port));
    std::fflush(stdout);
    return app.exec();
}
