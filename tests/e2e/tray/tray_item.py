#!/usr/bin/python3
# Talks to the program's tray item as a panel would.
#   tray_item.py NAME PATH tooltip       prints the tooltip's title
#   tray_item.py NAME PATH click LABEL   clicks the menu entry with that label
#   tray_item.py NAME PATH activate      a left click on the icon
import sys

import dbus

name, path, what = sys.argv[1:4]
bus = dbus.SessionBus()
item = bus.get_object(name, path)
properties = dbus.Interface(item, "org.freedesktop.DBus.Properties")
if what == "tooltip":
    tooltip = properties.Get("org.kde.StatusNotifierItem", "ToolTip")
    print(str(tooltip[2]))
elif what == "activate":
    dbus.Interface(item, "org.kde.StatusNotifierItem").Activate(0, 0)
elif what == "click":
    menu = bus.get_object(name, properties.Get("org.kde.StatusNotifierItem", "Menu"))
    dbusmenu = dbus.Interface(menu, "com.canonical.dbusmenu")
    dbusmenu.AboutToShow(0)
    _, layout = dbusmenu.GetLayout(0, -1, [])
    wanted = [int(child[0]) for child in layout[2] if str(child[1].get("label", "")).replace("&", "") == sys.argv[4]]
    if not wanted:
        sys.exit("no menu entry " + sys.argv[4] + " in " + repr([dict(c[1]) for c in layout[2]]))
    dbusmenu.Event(wanted[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))
