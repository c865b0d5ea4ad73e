#pragma once

#include "tools/demo_service/demo_service.h"

#include <QRandomGenerator>

namespace bench {

// Starts `demo` listening on a free port of loopback; 0 when none of fifty tries was free.
inline quint16 listenOnFreePort(DemoService &demo)
{
    for (int i = 0; i < 50; ++i) {
        const auto candidate = quint16(20000 + QRandomGenerator::global()->bounded(10000));
        if (demo.listen(candidate))
            return candidate;
    }
    return 0;
}

} // namespace bench
