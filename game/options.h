#pragma once
// The options start-up and the loops read, until the configuration manager
// lands (its typed accessors replace these reads of qvconfig.ini). Not part of
// the folder's contract.
#include <string>

// The text of key `key` of section "config" (or `section`), or `fallback`.
std::string option_text(const char* key, const char* fallback, const char* section = "config");
// TRUE, YES, ON or 1 in any case.
bool option_bool(const char* key, bool fallback, const char* section = "config");
int option_int(const char* key, int fallback, const char* section = "config");
