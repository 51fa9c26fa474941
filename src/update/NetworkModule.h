#pragma once

#include "ReleaseNetwork.h"

#include <QString>

#include <memory>

namespace orvanto {

// The module that holds the release transfers and Qt Network, beside the program in the
// install tree and in the build tree alike.
class NetworkModule
{
public:
    static QString path();
    // A network of the module's, or none when the module cannot be loaded.
    static std::unique_ptr<ReleaseNetwork> createNetwork();
};

} // namespace orvanto
