#pragma once
// The station menu of the player on foot: close, or refill health,
// ammunition or armour (each starts a visit; the menu stays open).
struct popup_menu;

// With no menu: builds the menu at the screen centre. With the menu and the
// chosen item: 1 closes every menu, 2-4 start a medical, ammunition or
// armour visit.
popup_menu* station_menu(popup_menu* menu, int item);
// Opens it as the head of the popup chain (the world's yes-answer calls it).
void station_menu_open();
