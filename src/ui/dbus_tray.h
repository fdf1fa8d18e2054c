#pragma once
// Which notification area Qt talks to on this desktop.

namespace kelunord::ui {

// True where the icon lives in a D-Bus notification area (the
// StatusNotifierItem protocol of KDE Plasma, GNOME's AppIndicator extension
// and most current desktops): such a tray reports a click as one primary
// activation and never a double-click. False on the XEmbed trays of X11.
bool DBusTrayInUse();

}  // namespace kelunord::ui
