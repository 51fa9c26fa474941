#include "NetworkModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include <cstdio>

namespace orvanto {

QString NetworkModule::path()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" ORVANTO_NETWORK_MODULE_FROM_BINDIR));
}

std::unique_ptr<ReleaseNetwork> NetworkModule::createNetwork()
{
    // Loaded once for the whole process and never unloaded: its objects' code lives there.
    static QPluginLoader loader(path());
    auto* factory = qobject_cast<ReleaseNetworkFactory*>(loader.instance());
    if (!factory) {
        std::fprintf(stderr, "orvanto : le module réseau %s ne se charge pas (%s)\n",
                     qPrintable(path()), qPrintable(loader.errorString()));
        return nullptr;
    }
    return factory->create();
}

} // namespace orvanto
