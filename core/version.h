#pragma once
// The game's one version number: the window title, the menu, the frame-rate
// line and the save game's header all show this text.
inline constexpr char game_version[] = "1.00.05";
