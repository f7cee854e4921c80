/*
 * Shows the program in the system tray and turns clicks there into openRequested and
 * quitRequested. The icon and its menu are made by the first show that finds a tray available;
 * later calls reuse them and only replace picture, tool tip and texts. Until then m_icon, m_open
 * and m_quit are null, which is why hide checks first.
 */
#include "app/platform/system_tray_icon.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace nubrela {
namespace {

const QString kIconResource = QStringLiteral(":/Nubrela/assets/images/nubrela.png");

// The program's own picture, with a red mark in the corner when something needs the operator: a
// tray shows it small, so the mark is large.
QIcon iconFor(TrayIcon::Look look) {
    QPixmap picture(kIconResource);
    // A missing resource would leave a null pixmap, on which nothing can be painted, so a plain
    // square takes its place.
    if (picture.isNull()) {
        picture = QPixmap(64, 64);
        picture.fill(QColor(0x19, 0x76, 0xd2));
    }
    picture = picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (look == TrayIcon::Look::needsAttention) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
        // The 3-pixel pen straddles the edge, so the mark spans 28.5 to 63.5 and stays within 64
        // pixels.
        painter.drawEllipse(QRectF(30, 30, 32, 32));
    }
    return QIcon(picture);
}

} // namespace

SystemTrayIcon::SystemTrayIcon(QObject *parent)
    : TrayIcon(parent) {}

SystemTrayIcon::~SystemTrayIcon() {
    // The icon has no parent to delete it, and it goes before m_menu, which it uses without
    // owning.
    delete m_icon;
}

bool SystemTrayIcon::isAvailable() const {
    return qobject_cast<QApplication *>(QCoreApplication::instance()) &&
           QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::makeIcon() {
    m_menu = std::make_unique<QMenu>();
    // The menu owns both actions; their texts stay empty until show sets them.
    m_open = m_menu->addAction(QString());
    m_quit = m_menu->addAction(QString());
    connect(m_open, &QAction::triggered, this, &TrayIcon::openRequested);
    connect(m_quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    m_icon = new QSystemTrayIcon();
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context menu asks for itself; every other activation means "show me the window".
        if (reason != QSystemTrayIcon::Context) Q_EMIT openRequested();
    });
}

void SystemTrayIcon::show(Look look, const QString &toolTip, const QString &openText,
                          const QString &quitText) {
    if (!isAvailable()) return;
    if (!m_icon) makeIcon();
    m_open->setText(openText);
    m_quit->setText(quitText);
    m_icon->setIcon(iconFor(look));
    m_icon->setToolTip(toolTip);
    m_icon->show();
}

void SystemTrayIcon::hide() {
    if (m_icon) m_icon->hide();
}

} // namespace nubrela
