#pragma once

#include "app/platform/tray_icon.h"

#include <QStringList>

namespace nubrela {

// Remembers what the icon last showed; `available` plays the desktop's tray host.
class FakeTrayIcon final : public TrayIcon {
public:
    bool isAvailable() const override { return available; }
    void show(Look l, const QString &tip, const QString &openText, const QString &quitText) override {
        shown = true;
        look = l;
        toolTip = tip;
        menu = {openText, quitText};
    }
    void hide() override { shown = false; }

    bool available = true;
    bool shown = false;
    Look look = Look::allFine;
    QString toolTip;
    QStringList menu;
};

} // namespace nubrela
