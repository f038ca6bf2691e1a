/*
 * Encodes the change between two JSON values as a patch and rebuilds the new value from the old
 * one and that patch. Patches are plain JSON in which objects keyed "$vdl" are markers: "same",
 * "raw", "splice", and, inside arrays only, "at" and "in" with an element index. make_patch walks
 * both values through patch_of, and apply_patch walks the old value and the patch through rebuild.
 * Array elements are matched by node identity or by their "id" text. Any patch that does not fit
 * the old value throws std::runtime_error.
 */
#include "core/library/patch.hpp"

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/library/patch_text.hpp"

namespace vandrel::library {

namespace {

using json::Value;

const Value& marker_same() {
  static const Value v = Value::object({{"$vdl", Value("same")}});
  return v;
}

// An array marker naming old element `index`, such as {"$vdl":"at","i":2}.
Value marker(const char* kind, std::size_t index) {
  return Value::object({{"$vdl", Value(kind)}, {"i", Value(static_cast<long long>(index))}});
}

// A value sent whole: only objects carrying the marker key need wrapping, but their
// descendants would be read as patches too, so any container holding one is wrapped.
bool needs_raw(const Value& v) {
  if (v.is_object()) {
    if (v.has("$vdl")) return true;
    for (const auto& m : v.members()) {
      if (needs_raw(m.value)) return true;
    }
  } else if (v.is_array()) {
    for (const auto& item : v.items()) {
      if (needs_raw(item)) return true;
    }
  }
  return false;
}

// Scalars are never wrapped, because rebuild reads markers only in objects and returns any other
// value unchanged.
Value whole(const Value& v) {
  if ((v.is_object() || v.is_array()) && needs_raw(v)) {
    return Value::object({{"$vdl", Value("raw")}, {"v", v}});
  }
  return v;
}

Value patch_of(const Value& before, const Value& after);

// A text at least this long is named when unchanged and sent as its changed part when
// changed in one place (a keystroke in a long doc), instead of whole.
constexpr std::size_t kLongText = 1024;

Value long_text_patch(const std::string& before, const std::string& after) {
  if (before == after) return marker_same();
  TextSplice s = splice_between(before, after);
  // Example: for a 2000-character new text, an insert of 1000 characters or more sends the whole
  // text, while a 10-character insert sends a splice with from, to and the inserted text.
  if (s.insert.size() * 2 >= after.size()) return Value(after);
  return Value::object({{"$vdl", Value("splice")},
                        {"from", Value(static_cast<long long>(s.from))},
                        {"to", Value(static_cast<long long>(s.to))},
                        {"insert", Value(std::move(s.insert))}});
}

Value patch_array(const Value& before, const Value& after) {
  std::unordered_map<const void*, std::size_t> by_node;
  std::unordered_map<std::string, std::size_t> by_id;
  const auto old_items = before.items();
  for (std::size_t i = 0; i < old_items.size(); ++i) {
    // Strings are left out of node matching. When two old elements share a node or an id, emplace
    // keeps the first index.
    if (const void* node = old_items[i].node(); node && !old_items[i].is_string()) {
      by_node.emplace(node, i);
    }
    if (const Value* id = old_items[i].find("id"); id && id->is_string()) {
      by_id.emplace(id->as_string(), i);
    }
  }
  json::ArrayBuilder out(after.size());
  // Example: old [A{id:"x"}, B{id:"y"}] and new [B, A' with id "x" and a changed field] give
  // [{"$vdl":"at","i":1}, {"$vdl":"in","i":0,"v":patch of A to A'}].
  for (const Value& item : after.items()) {
    if (const void* node = item.node(); node && !item.is_string()) {
      if (auto it = by_node.find(node); it != by_node.end()) {
        out.add(marker("at", it->second));
        continue;
      }
    }
    if (const Value* id = item.find("id"); id && id->is_string()) {
      if (auto it = by_id.find(id->as_string()); it != by_id.end()) {
        // A record sent back unchanged (an edited copy from the interface is a new
        // value even where nothing changed) is named, not sent.
        if (old_items[it->second] == item) {
          out.add(marker("at", it->second));
          continue;
        }
        out.add(Value::object({{"$vdl", Value("in")},
                               {"i", Value(static_cast<long long>(it->second))},
                               {"v", patch_of(old_items[it->second], item)}}));
        continue;
      }
    }
    // An element matched by neither node nor id is sent whole. Old elements that no marker names
    // simply do not appear in the rebuilt array.
    out.add(whole(item));
  }
  return std::move(out).build();
}

Value patch_of(const Value& before, const Value& after) {
  // Equal scalars get no marker and are sent as they are; only containers are named as unchanged.
  if ((after.is_object() || after.is_array()) && (after.same(before) || after == before)) {
    return marker_same();
  }
  if (after.is_string() && before.is_string() && after.as_string().size() >= kLongText)
    return long_text_patch(before.as_string(), after.as_string());
  // An object that itself holds the marker key falls through to whole() and is wrapped as raw, so
  // it is not read as a marker.
  if (after.is_object() && before.is_object() && !after.has("$vdl")) {
    json::ObjectBuilder out(after.size());
    for (const auto& m : after.members()) {
      const Value* old = before.find(m.key);
      // Keys missing from `after` vanish, since rebuild builds the object only from the patch's
      // members; keys new in `after` are sent whole.
      out.add(m.key, old ? patch_of(*old, m.value) : whole(m.value));
    }
    return std::move(out).build();
  }
  if (after.is_array() && before.is_array()) return patch_array(before, after);
  return whole(after);
}

[[noreturn]] void misfit(const std::string& what) {
  throw std::runtime_error("the patch does not fit the old value: " + what);
}

// Rejects a non-integer index and any index outside the old array, e.g. i = 3 for a 3-element
// array.
std::size_t index_of(const Value& marker_value, const Value& old_array) {
  const Value& i = marker_value["i"];
  if (!i.is_integer() || i.as_int() < 0 ||
      static_cast<std::size_t>(i.as_int()) >= old_array.size()) {
    misfit("element index out of range");
  }
  return static_cast<std::size_t>(i.as_int());
}

Value rebuild(const Value& before, const Value& patch) {
  if (patch.is_object()) {
    if (const Value* kind = patch.find("$vdl")) {
      const std::string& k = kind->as_string();
      if (k == "same") return before;
      if (k == "raw") return patch["v"];
      if (k == "splice") {
        const Value& from = patch["from"];
        const Value& to = patch["to"];
        if (!before.is_string() || !from.is_integer() || !to.is_integer() || from.as_int() < 0 ||
            to.as_int() < 0 || !patch["insert"].is_string())
          misfit("a text change that does not fit a text");
        auto text = apply_splice(before.as_string(), {static_cast<std::size_t>(from.as_int()),
                                                      static_cast<std::size_t>(to.as_int()),
                                                      patch["insert"].as_string()});
        // An error from apply_splice becomes a misfit carrying its message.
        if (!text) misfit(text.error());
        return Value(std::move(*text));
      }
      // "at" and "in" name array elements, so they are valid only as items of an array patch.
      misfit("\"" + k + "\" outside an array");
    }
    json::ObjectBuilder out(patch.size());
    for (const auto& m : patch.members()) out.add(m.key, rebuild(before[m.key], m.value));
    return std::move(out).build();
  }
  if (patch.is_array()) {
    json::ArrayBuilder out(patch.size());
    for (const Value& item : patch.items()) {
      const Value* kind = item.is_object() ? item.find("$vdl") : nullptr;
      if (kind && kind->as_string() == "at") {
        // The old element itself is taken, so its node identity carries over and a later
        // make_patch can name it again by node.
        out.add(before[index_of(item, before)]);
      } else if (kind && kind->as_string() == "in") {
        out.add(rebuild(before[index_of(item, before)], item["v"]));
      } else {
        // A new element is rebuilt against a null old value, which unwraps any raw marker inside
        // it.
        out.add(rebuild(Value(), item));
      }
    }
    return std::move(out).build();
  }
  // Any scalar patch is the new value itself.
  return patch;
}

}  // namespace

json::Value make_patch(const json::Value& before, const json::Value& after) {
  return patch_of(before, after);
}

// Reads patches in the form make_patch writes them, against the same `before` the patch was made
// from.
json::Value apply_patch(const json::Value& before, const json::Value& patch) {
  return rebuild(before, patch);
}

}  // namespace vandrel::library
