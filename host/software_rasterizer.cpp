#include "host/software_rasterizer.h"

#include <QByteArray>
#include <QtGlobal>

namespace nubrela::host {

namespace {
// Measured with the blink on a 1920x1080 window: 15 threads 3.5 % of a core, 2 threads 2.7 %.
const QByteArray kRasterizerThreads("2");
} // namespace

void limitSoftwareRasterizerThreads() {
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS")) qputenv("LP_NUM_THREADS", kRasterizerThreads);
}

} // namespace nubrela::host
