#pragma once
// The contract of frontend/. Other folders include this header only.
#include "frontend/kit.h"
#include "frontend/config_screen.h"
#include "frontend/descriptor.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/miscon.h"
#include "frontend/mpbrowse.h"
#include "frontend/navitron.h"
#include "frontend/roster_form.h"
#include "frontend/roster_profile.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
