# The Debian package (scripts/package builds it): `cpack -G DEB` in a release build folder.
# Library dependencies are read from the binaries; what the program loads at run time by name
# (QML modules, Qt plugins, Qt's own translations) no library check can see, so it is listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nubrela)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Nubrela)
set(CPACK_PACKAGE_CONTACT "Nubrela <support@nubrela.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor for remote control units")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.nubrela.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description under the summary; CPack indents it and marks the empty lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Nubrela is for operators who watch over remote control units. It asks
each unit's JSON web service for its status, colours the unit's card by
it, raises a desktop notification and a beep for new alerts, keeps a list
of unread alerts per unit, and opens the unit's web console in an embedded
browser, logged in, with speech.

Access can be locked by a six-digit PIN and by the fingerprint login. The
passwords live in the desktop's secure store (Secret Service). The list of
units can be exported to and imported from a config.nbr file. Italian and
English.

The package also holds nubrela-unit-check, which runs the program's own
checks against one unit from the command line, and nubrela-watch, a
windowless watcher with its systemd user unit: it polls each unit once per
cycle and publishes statuses and alerts to a control room's MQTT broker for
the desks that follow it.")

set(NUBRELA_RUNTIME_DEPENDS
    qml6-module-qtqml                   # the QML engine's base types
    qml6-module-qtqml-models
    qml6-module-qtqml-workerscript
    qml6-module-qtquick
    qml6-module-qtquick-window
    qml6-module-qtquick-controls        # with the Material style
    qml6-module-qtquick-templates
    qml6-module-qtquick-layouts
    qml6-module-qtquick-dialogs         # import and export dialogs
    qml6-module-qtcore                  # the dialogs' standard folders
    qml6-module-qt-labs-folderlistmodel # Qt's own file dialog, where the desktop has none
    qml6-module-qtwebengine             # the web console
    qml6-module-qtwebchannel            # the console page's speech bridge
    qt6-speech-speechd-plugin           # speech through speech-dispatcher
    qt6-translations-l10n               # Qt's own texts in Italian
    libqt6svg6                          # the SVG image format plugin
)
list(JOIN NUBRELA_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, speech-dispatcher, speech-dispatcher-espeak-ng, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fprintd, libsecret-tools")

include(CPack)
