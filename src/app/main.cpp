/*
 * Entry point: it imports the statically linked QML plugin and leaves everything else to runKetra.
 */
#include "app/startup.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

int main(int argc, char **argv)
{
    return runKetra(argc, argv);
}
