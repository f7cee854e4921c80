/*
 * Turns each dialog call into a request object handed to QML, then suspends the calling coroutine
 * until the view answers. The typed methods pack their content into a kind, a button list and
 * sometimes a payload, pass them to run(), and convert the untyped answer back to a bool, an
 * optional text or nothing. Notices take no part in this: they go out as a plain signal that
 * nobody waits on.
 */
#include "app/features/dialogs/qml_dialog_presenter.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace nubrela {

namespace {
// A missing value and a null both mean that no choice was made; a valid empty text is still an
// answer.
std::optional<QString> textOrNothing(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}
} // namespace

QmlDialogPresenter::QmlDialogPresenter(QObject *parent)
    : QObject(parent) {}

QCoro::Task<QVariant> QmlDialogPresenter::run(QString kind, QString title, QString text, QStringList buttons,
                                              QVariant payload) {
    auto *request = new DialogRequest(std::move(kind), std::move(title), std::move(text), std::move(buttons),
                                      std::move(payload), this);
    // Explicit C++ ownership keeps the QML garbage collector from deleting the request while it is
    // awaited.
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
    QPointer<DialogRequest> guard(request);
    Q_EMIT dialogRequested(request);
    // A view that finishes the request during the emit above is not missed, since waitForResult()
    // tests the finished flag before it waits.
    const QVariant result = co_await request->waitForResult();
    // The presenter is the parent and may have died during the wait, taking the request along,
    // hence the guard. Deleting later lets a handler that is still running on the request return
    // first.
    if (guard) guard->deleteLater();
    co_return result;
}

QCoro::Task<> QmlDialogPresenter::message(QString title, QString text, QString okText) {
    // GCC 12 miscompiles brace lists inside co_await expressions: they are built first.
    const QStringList buttons{okText};
    co_await run(QStringLiteral("message"), title, text, buttons);
}

QCoro::Task<bool> QmlDialogPresenter::confirm(QString title, QString text, QString confirmText,
                                              QString cancelText) {
    const QStringList buttons{cancelText, confirmText};
    const QVariant result = co_await run(QStringLiteral("confirm"), title, text, buttons);
    // An invalid answer, as left by a dialog torn down unanswered, counts as a refusal.
    co_return result.isValid() && result.toBool();
}

QCoro::Task<> QmlDialogPresenter::alerts(AlertsDialogContent content) {
    QVariantList boxes;
    for (const AlertBox &box : content.boxes) {
        QVariantList lines;
        for (const AlertLine &line : box)
            lines.append(
                QVariantMap{{QStringLiteral("label"), line.label}, {QStringLiteral("value"), line.value}});
        // Without the QVariant wrapper append() would join the lists: boxes of 3 and 2 lines would
        // become 5 entries instead of 2.
        boxes.append(QVariant(lines));
    }
    const QVariantMap payload{{QStringLiteral("systemName"), content.systemName},
                              {QStringLiteral("boxes"), boxes}};
    const QStringList buttons{content.okText};
    co_await run(QStringLiteral("alerts"), content.title, QString(), buttons, payload);
}

QCoro::Task<> QmlDialogPresenter::info(InfoDialogContent c) {
    const QVariantMap payload{{QStringLiteral("versionLine"), c.versionLine},
                              {QStringLiteral("appName"), c.appName},
                              {QStringLiteral("appAuthor"), c.appAuthor},
                              {QStringLiteral("copyright"), c.copyright},
                              {QStringLiteral("allRightsReserved"), c.allRightsReserved},
                              {QStringLiteral("website"), c.website},
                              {QStringLiteral("infoMessage"), c.infoMessage}};
    const QStringList buttons{c.okText};
    co_await run(QStringLiteral("info"), c.title, QString(), buttons, payload);
}

QCoro::Task<std::optional<QString>> QmlDialogPresenter::pick(QString title, QList<PickOption> options,
                                                             QString cancelText) {
    QVariantList list;
    for (const PickOption &option : options)
        list.append(QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("label"), option.label}});
    const QStringList buttons{cancelText};
    const QVariant result = co_await run(QStringLiteral("pick"), title, QString(), buttons, list);
    co_return textOrNothing(result);
}

QCoro::Task<std::optional<QString>> QmlDialogPresenter::setPin(QString title, QString saveText,
                                                               QString cancelText) {
    const QStringList buttons{cancelText, saveText};
    const QVariant result = co_await run(QStringLiteral("setPin"), title, QString(), buttons);
    co_return textOrNothing(result);
}

void QmlDialogPresenter::notice(QString text, std::chrono::milliseconds duration) {
    Q_EMIT noticeRequested(text, int(duration.count()));
}

} // namespace nubrela
