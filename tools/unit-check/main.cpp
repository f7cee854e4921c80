#include "tools/unit-check/check_operations.h"

#include "app/models/json_text.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>

#include <cstdio>

namespace {

constexpr int kUsageError = 2;

int fail(const QString &message) {
    std::fprintf(stderr, "nubrela-unit-check: %s\n", qPrintable(message));
    return kUsageError;
}

QString usage() {
    return QStringLiteral(
               "usage: nubrela-unit-check OPERATION [CONFIG.json]\n"
               "  OPERATION is one of: %1\n"
               "  CONFIG.json holds one configuration record; standard input is read when it is not given")
        .arg(nubrela::check::operationNames().join(QStringLiteral(", ")));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) return fail(usage());
    const QString &operation = args.at(0);
    if (!nubrela::check::isOperationName(operation))
        return fail(QStringLiteral("unknown operation \"%1\"\n").arg(operation) + usage());

    QFile input;
    if (args.size() == 2) {
        input.setFileName(args.at(1));
        if (!input.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(args.at(1), input.errorString()));
    } else if (!input.open(stdin, QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read standard input"));
    }
    const auto json = nubrela::parseJson(input.read(nubrela::JsonLimits::received().maxBytes + 1),
                                         nubrela::JsonLimits::received());
    if (!json) return fail(QStringLiteral("the configuration is not JSON text"));
    QString why;
    const auto config = nubrela::Configuration::fromJson(*json, &why);
    if (!config) return fail(QStringLiteral("the configuration is rejected: %1").arg(why));

    // The operation may finish before any event loop would run (an address that does not parse).
    const QString line = QCoro::waitFor(nubrela::check::runOperation(operation, *config));
    std::printf("%s\n", line.toUtf8().constData());
    return 0;
}
