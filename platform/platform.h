#pragma once
// The contract of platform/: our stand-ins for the operating system and the
// libraries. Other folders include this header only.
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpu/bare_gl.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/image_file.h"
#include "platform/handle.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/signals.h"
#include "platform/sound.h"
#include "platform/tristrip.h"
#include "platform/window.h"
#include "platform/zip.h"
#include "platform/zip_writer.h"
