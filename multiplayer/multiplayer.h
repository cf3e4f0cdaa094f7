#pragma once
// The contract of multiplayer/: the session message channel, the player
// records and object ids, the game messages, the sessions and the per-frame
// network step, the object messages, the lobby-service client. Other folders
// include this header only.
#include "multiplayer/advertise.h"
#include "multiplayer/ban_list.h"
#include "multiplayer/browser.h"
#include "multiplayer/client_session.h"
#include "multiplayer/clients.h"
#include "multiplayer/lobby.h"
#include "multiplayer/logon.h"
#include "multiplayer/messages.h"
#include "multiplayer/network.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/replication.h"
#include "multiplayer/object_messages.h"
#include "multiplayer/remote_admin.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "multiplayer/session_channel.h"
#include "multiplayer/state_flags.h"
