// Strings read out of the page's JavaScript values, whole. Read as C strings they would end at
// the first NUL, so "plugin:dialog|open\0x" would pass the grant as "plugin:dialog|open" and a
// command name or a URL would match something the page never sent. Main thread only.
#pragma once

#include <jsc/jsc.h>

#include <string>

namespace tarnvell::shell {

// The value converted to a string, NULs included; empty when it cannot be converted.
std::string js_string(JSCValue* value);

// The named property when it is a string; empty otherwise.
std::string js_string_property(JSCValue* object, const char* name);

}  // namespace tarnvell::shell
