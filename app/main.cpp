#include "app_startup.h"

#include <QtQml/qqmlextensionplugin.h>

// The QML module lives in a static library: pull its plugin in explicitly.
Q_IMPORT_QML_PLUGIN(DomivoPlugin)

int main(int argc, char* argv[])
{
    return runDomivo(argc, argv);
}
