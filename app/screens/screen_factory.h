#pragma once

#include "app/models/configuration.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace nubrela {

class DialogPresenter;
class Navigator;
class Services;
class ScreenFactory;

// What a screen may be opened with: the home screen's auto-direct system, the system a form edits
// or a console shows.
struct ScreenArgs {
    std::optional<Configuration> configuration;
};

// Everything a screen's state class is built with.
struct ScreenContext {
    Services &services;
    Navigator &navigator;
    DialogPresenter &dialogs;
    ScreenFactory &screens;
};

// Makes a screen's state by the screen's name, so that screens open each other without knowing
// each other's classes. Each screen is plugged in once at start-up.
class ScreenFactory {
public:
    using Maker = std::function<QObject *(ScreenContext &context, ScreenArgs args)>;
    // What a screen that is about to open needs ahead (the console's browser while the tap's status
    // check runs), and letting go of it when the screen does not open after all.
    struct Preparation {
        std::function<void(ScreenContext &context, const ScreenArgs &args)> prepare;
        std::function<void(ScreenContext &context, const ScreenArgs &args)> abandon;
    };

    ScreenFactory(Services &services, Navigator &navigator, DialogPresenter &dialogs);
    ScreenFactory(const ScreenFactory &) = delete;
    ScreenFactory &operator=(const ScreenFactory &) = delete;

    void add(const QString &screen, Maker maker);
    bool has(const QString &screen) const { return m_makers.contains(screen); }
    void addPreparation(const QString &screen, Preparation preparation);
    // A new state for the screen, owned by the caller until handed to the navigator; null when
    // no such screen is plugged in.
    QObject *make(const QString &screen, ScreenArgs args = {});

    // Shorthands: make the screen and hand it to the navigator. False when it is not plugged in.
    bool push(const QString &screen, ScreenArgs args = {});
    bool replace(const QString &screen, ScreenArgs args = {});
    bool replaceAll(const QString &screen, ScreenArgs args = {});

    // The screen will probably be opened with args soon: its view is made ready, and what its
    // preparation makes ahead is made. abandon: it will not be opened with them after all.
    void prepare(const QString &screen, const ScreenArgs &args);
    void abandon(const QString &screen, const ScreenArgs &args);

    ScreenContext &context() { return m_context; }

private:
    ScreenContext m_context;
    QHash<QString, Maker> m_makers;
    QHash<QString, Preparation> m_preparations;
};

} // namespace nubrela
