#pragma once
// How the desktop recognises the window program: its names, the desktop entry its windows
// belong to, and its icon.

#include <QIcon>

namespace scanvale {

// The reverse-DNS id shared by the desktop entry, the AppStream metainfo and the icon.
inline constexpr const char* kApplicationId = "org.scanvale.Scanvale";

// The installed theme icon when there is one, else the copy compiled into the program.
QIcon ApplicationIcon();

// Sets the application's name, version, desktop file name and window icon.
// Wayland taskbars find the icon through the desktop file name; X11 taskbars read the icon
// each window carries, which every window takes from the application's.
void SetApplicationIdentity();

}  // namespace scanvale
