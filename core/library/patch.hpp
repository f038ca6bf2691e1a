#pragma once
// The change from one library value to the next, as the main window's mirror receives
// it. Whatever stayed the same node is named instead of sent, so the mirror keeps the
// JavaScript objects it already has for it (and React skips their views):
//
//   {"$vdl":"same"}                 the old value at this place (same key, or the root)
//   {"$vdl":"at","i":N}             in an array: the old array's element N, unchanged
//   {"$vdl":"in","i":N,"v":PATCH}   in an array: the old element N, changed as PATCH says
//   {"$vdl":"raw","v":VALUE}        VALUE as it is (data that itself has a "$vdl" key)
//   {"$vdl":"splice","from":F,"to":T,"insert":S}
//                                   a long text: the old one with its UTF-16 units
//                                   [F, T) replaced by S (an unchanged long text is
//                                   "same")
//
// Any other object or array is built member by member (item by item) from patches
// against the old value at the same key; scalars are themselves. Changed array
// elements are matched to old ones by their "id", so a reordered or edited list of
// records still shares what it can.
#include "core/json/value.hpp"

namespace vandrel::library {

json::Value make_patch(const json::Value& before, const json::Value& after);

// Rebuilds the new value from the old one and a patch (what the mirror does; here for
// tests and tools). Throws std::runtime_error on a patch that does not fit `before`.
json::Value apply_patch(const json::Value& before, const json::Value& patch);

}  // namespace vandrel::library
