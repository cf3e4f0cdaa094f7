/*
 * Defines the shared notice pointer, which starts as null: no notice.
 */
#include "ai/station_notice.h"

const char* station_notice_text = nullptr;
