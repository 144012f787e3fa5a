/*
 * Reads JavaScript strings through their byte form, so the length comes from the bytes and
 * embedded NULs are kept. A value that gives no bytes, or a property that is not a string, reads
 * as empty.
 */
#include "core/shell/js_strings.h"

#include "core/shell/gobject_ptr.h"

namespace tarnvell::shell {

std::string js_string(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (bytes == nullptr) {
    return {};
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text = data != nullptr ? std::string(data, size) : std::string();
  g_bytes_unref(bytes);
  return text;
}

std::string js_string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (value == nullptr || !jsc_value_is_string(value.get())) {
    return {};
  }
  return js_string(value.get());
}

}  // namespace tarnvell::shell
