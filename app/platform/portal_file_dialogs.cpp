/*
 * Shows the desktop portal's file dialogs over D-Bus and turns the answer into a local path, or
 * nullopt when no usable one comes. Saving and opening share one coroutine, which subscribes to
 * the Response signal at the path it expects, makes the call, then waits until the signal arrives
 * or the portal leaves the bus. The call's own reply brings just the request's path; the chosen
 * file comes later, in the signal. Each request keeps its response object and bus watcher in its
 * own coroutine frame, so requests share the bus connection and the counter behind their tokens.
 */
#include "app/platform/portal_file_dialogs.h"

#include "app/models/log_categories.h"
#include "app/models/signal_wait.h"

#include <QCoroDBus>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QWindow>

namespace nubrela {

namespace portal {

// One glob of a filter: type 0 is a glob, 1 a MIME type.
struct FilterPattern {
    uint type = 0;
    QString pattern;
};
// A filter: its label and its patterns.
struct Filter {
    QString label;
    QList<FilterPattern> patterns;
};

// The order of the fields is the wire format: a pattern travels as (us), and reading must take
// them in the same order as writing.
QDBusArgument &operator<<(QDBusArgument &argument, const FilterPattern &p) {
    argument.beginStructure();
    argument << p.type << p.pattern;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, FilterPattern &p) {
    argument.beginStructure();
    argument >> p.type >> p.pattern;
    argument.endStructure();
    return argument;
}
// A filter travels as (sa(us)), its patterns going through the operator for FilterPattern above.
QDBusArgument &operator<<(QDBusArgument &argument, const Filter &f) {
    argument.beginStructure();
    argument << f.label << f.patterns;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, Filter &f) {
    argument.beginStructure();
    argument >> f.label >> f.patterns;
    argument.endStructure();
    return argument;
}

// The Response signal of one request object, kept once it came; also ends when the portal
// leaves the bus, so no request waits for ever.
class PendingResponse : public QObject {
    Q_OBJECT
public:
    bool done = false;
    // Starts as a code other than 0, which the caller reads as no file chosen.
    uint code = 2;
    QVariantMap results;

Q_SIGNALS:
    void arrived();

public Q_SLOTS:
    // The first answer wins: a later Response, or the portal leaving after it answered, changes
    // nothing. The fields are filled before the signal goes out, because the waiting coroutine
    // reads them once it resumes.
    void onResponse(uint responseCode, const QVariantMap &responseResults) {
        if (done) return;
        done = true;
        code = responseCode;
        results = responseResults;
        Q_EMIT arrived();
    }
    void onPortalGone() { onResponse(2, {}); }
};

} // namespace portal

} // namespace nubrela

Q_DECLARE_METATYPE(nubrela::portal::FilterPattern)
Q_DECLARE_METATYPE(nubrela::portal::Filter)

namespace nubrela {

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Bounds the call that opens the dialog, not the time the operator spends in it: the wait for the
// Response has no limit.
constexpr int kPortalCallTimeoutMs = 30'000;

// Qt D-Bus can put these types into a message once they are registered, lists included. The static
// makes it happen once, however many dialog objects are built.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<portal::FilterPattern>();
        qDBusRegisterMetaType<QList<portal::FilterPattern>>();
        qDBusRegisterMetaType<portal::Filter>();
        qDBusRegisterMetaType<QList<portal::Filter>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The glob of an extension in any case: portals' dialogs match patterns by case.
QString anyCaseGlob(const QString &extension) {
    QString pattern = QStringLiteral("*.");
    for (const QChar c : extension) {
        // Digits and other characters without case stand as they are, so "mp4" becomes
        // "*.[mM][pP]4".
        if (c.toLower() == c.toUpper())
            pattern += c;
        else
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    }
    return pattern;
}

// The portal names a window by its windowing system's handle; under Wayland that needs a handle
// exported by a protocol Qt 6.4 does not offer, so the dialog is then given no parent.
QString parentWindowHandle() {
    QWindow *window = QGuiApplication::focusWindow();
    // Without a focused window the loop runs to its end, so the last visible top-level window
    // becomes the parent.
    if (!window)
        for (QWindow *candidate : QGuiApplication::topLevelWindows())
            if (candidate->isVisible()) window = candidate;
    // The window number is written in hexadecimal: a window 0x2a00007 gives "x11:2a00007". An
    // empty handle means no parent.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

// The request object's path the portal will use for our token, known before the call so the
// subscription is in place before any answer can come.
QString expectedRequestPath(const QDBusConnection &bus, const QString &token) {
    // The bus name loses its leading colon and its dots become underscores: ":1.42" with the token
    // "nubrela_900_1" gives a path ending in "/request/1_42/nubrela_900_1".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool subscribe(QDBusConnection &bus, const QString &path, portal::PendingResponse *response) {
    return bus.connect(QString::fromLatin1(PortalFileDialogs::service), path, kRequestInterface,
                       QStringLiteral("Response"), response, SLOT(onResponse(uint, QVariantMap)));
}

// Takes the same path and slot as the subscription, since a disconnect must match the connection
// it ends.
void unsubscribe(QDBusConnection &bus, const QString &path, portal::PendingResponse *response) {
    bus.disconnect(QString::fromLatin1(PortalFileDialogs::service), path, kRequestInterface,
                   QStringLiteral("Response"), response, SLOT(onResponse(uint, QVariantMap)));
}

} // namespace

PortalFileDialogs::PortalFileDialogs(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    registerTypes();
}

// Reads the chooser's version property just to see whether a reply comes; the number itself is not
// looked at. An error or a timeout arrives as a message of another type and gives false.
QCoro::Task<bool> PortalFileDialogs::isAvailable(QDBusConnection bus, std::chrono::milliseconds timeLimit) {
    if (!bus.isConnected()) co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QString::fromLatin1(objectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QString::fromLatin1(interface) << QStringLiteral("version");
    const QDBusMessage reply = co_await bus.asyncCall(call, int(timeLimit.count()));
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<std::optional<QString>> PortalFileDialogs::saveFile(FileDialogRequest request) {
    return run(QStringLiteral("SaveFile"), std::move(request));
}

QCoro::Task<std::optional<QString>> PortalFileDialogs::openFile(FileDialogRequest request) {
    return run(QStringLiteral("OpenFile"), std::move(request));
}

QCoro::Task<std::optional<QString>> PortalFileDialogs::run(QString method, FileDialogRequest request) {
    const bool save = method == QLatin1String("SaveFile");
    // The process id and the counter keep tokens apart, both between dialogs of this run and
    // between running instances: process 900 uses "nubrela_900_1", then "nubrela_900_2".
    const QString token =
        QStringLiteral("nubrela_%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_requests);
    const portal::Filter filter{humanNameFilter(request.kind), {{0, anyCaseGlob(request.kind.extension)}}};
    // QByteArray does not count its own terminator, so the NUL has to be appended to be sent:
    // "/home/a" goes out as 8 bytes.
    QByteArray folder = fileDialogStartFolder().toLocal8Bit();
    folder.append('\0'); // the portal takes the folder as a NUL-terminated byte string

    QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("modal"), true},
        {QStringLiteral("filters"), QVariant::fromValue(QList<portal::Filter>{filter})},
        {QStringLiteral("current_filter"), QVariant::fromValue(filter)},
        {QStringLiteral("current_folder"), folder},
    };
    if (!request.acceptLabel.isEmpty()) options.insert(QStringLiteral("accept_label"), request.acceptLabel);
    if (save) options.insert(QStringLiteral("current_name"), request.suggestedName);

    auto *response = new portal::PendingResponse;
    // Held by the coroutine frame, so the object outlives each suspension below and is freed on
    // every way out.
    const std::unique_ptr<portal::PendingResponse> owner(response);
    // Must stand before the call, so that a portal which dies while the dialog is open still ends
    // the wait.
    QDBusServiceWatcher watcher(QString::fromLatin1(service), m_bus,
                                QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, response,
                     &portal::PendingResponse::onPortalGone);
    QString path = expectedRequestPath(m_bus, token);
    subscribe(m_bus, path, response);

    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interface), method);
    call << parentWindowHandle() << request.title << options;
    // The event loop runs during this wait, so the Response may already be stored in the object
    // when the reply is handled.
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kPortalCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcPlatform) << "the file chooser portal refused the dialog:" << reply.errorMessage();
        unsubscribe(m_bus, path, response);
        co_return std::nullopt;
    }
    // Portals older than the request tokens answer on a path of their own choosing.
    const QString answered = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    // The old subscription goes first, then path follows the new one, so that the unsubscribe at
    // the end matches what is connected.
    if (!answered.isEmpty() && answered != path) {
        unsubscribe(m_bus, path, response);
        path = answered;
        subscribe(m_bus, path, response);
    }
    // The signal is emitted once. If the answer came during the call, waiting now would be for a
    // signal that does not come again.
    if (!response->done) {
        auto arrived = waitForSignal(response, &portal::PendingResponse::arrived);
        co_await arrived;
    }
    unsubscribe(m_bus, path, response);
    // Code 0 is the one that brings a file; a cancelled dialog and a vanished portal both leave
    // here.
    if (response->code != 0) co_return std::nullopt;
    const QStringList uris = response->results.value(QStringLiteral("uris")).toStringList();
    if (uris.isEmpty()) co_return std::nullopt;
    const QUrl url(uris.first());
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) co_return std::nullopt;
    co_return url.toLocalFile();
}

} // namespace nubrela

#include "portal_file_dialogs.moc"
