// RAII holders for GObjects and GLib allocations, so nothing is unref'd by hand on several paths.
#pragma once

#include <glib-object.h>

#include <memory>

namespace tarnvell::shell {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) {
      g_object_unref(object);
    }
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GVariantUnref {
  void operator()(GVariant* value) const {
    if (value != nullptr) {
      g_variant_unref(value);
    }
  }
};

// A GVariant the holder owns: a floating one is sunk when taken (g_variant_ref_sink).
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace tarnvell::shell
