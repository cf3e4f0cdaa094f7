#pragma once
// The menus the hotspots open whose handlers are still to come. Until each
// lands it opens nothing: its build call records its name (`standin_record`)
// and returns null. Each handler's own change deletes its stand-in here.
struct popup_menu;
