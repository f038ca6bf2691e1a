/*
 * Implements the immutable JSON value. Array and object nodes are single allocations: a
 * reference-counted header followed directly by the elements, plus a key-sorted position index for
 * large objects. Every builder and edit method (with, without, pushed, …) allocates a fresh node
 * and constructs its elements through fill(), which frees the node again if a copy throws.
 * Deferred objects run their maker on first member access in get() and publish the result with a
 * compare-exchange. Keys are interned by KeyCache, first per thread and then process-wide.
 */
#include "core/json/value.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <stdexcept>
#include <unordered_map>

namespace vandrel::json {

// Its reference count starts at 1 from Node, which is the hold of the Value that adopts it.
struct Value::StringNode : Node {
  explicit StringNode(std::string s) : text(std::move(s)) {}
  std::string text;
};

// Objects above this many members get a sorted index so that find() stays logarithmic
// (an object keyed by id can hold thousands of members); small ones are scanned.
static constexpr std::size_t kIndexThreshold = 12;

// An array node: the header, then `count` values in the same allocation.
struct Value::ArrayNode : Node {
  uint32_t count = 0;

  // The header plus n 16-byte Values; for example, n = 3 gives sizeof(ArrayNode) + 48.
  static std::size_t bytes(std::size_t n) { return sizeof(ArrayNode) + n * sizeof(Value); }
  Value* items() noexcept {
    // No pointer to the items is stored; they are found by offset from the header.
    return reinterpret_cast<Value*>(reinterpret_cast<char*>(this) + sizeof(ArrayNode));
  }
  const Value* items() const noexcept { return const_cast<ArrayNode*>(this)->items(); }

  // Takes raw memory for n items; the caller constructs them and sets count as it goes,
  // so that a failure part way destroys exactly what was built.
  static ArrayNode* allocate(std::size_t n) {
    // count is uint32_t, so a larger n is refused before any memory is taken.
    if (n > std::numeric_limits<uint32_t>::max()) throw std::length_error("JSON array too large");
    // Only the header is constructed and count starts at 0, so destroy() on this fresh node
    // destroys no items.
    return new (::operator new(bytes(n))) ArrayNode();
  }
  static void destroy(const ArrayNode* node) noexcept {
    auto* self = const_cast<ArrayNode*>(node);
    // Only the first count items are destroyed, which matches the way fill() raises count one item
    // at a time.
    std::destroy_n(self->items(), self->count);
    self->~ArrayNode();
    ::operator delete(self);
  }
};

// An object node: the header, then `count` members, then (for objects above the
// threshold) `count` positions sorted by key, all in one allocation.
struct Value::ObjectNode : Node {
  uint32_t count = 0;

  // With the threshold at 12, an object of 12 members is scanned and one of 13 gets an index.
  static bool indexed(std::size_t n) noexcept { return n > kIndexThreshold; }
  static std::size_t bytes(std::size_t n) {
    // For n = 13 this is the header, 13 Members and 13 four-byte positions; for n ≤ 12 there is no
    // index space.
    return sizeof(ObjectNode) + n * sizeof(Member) + (indexed(n) ? n * sizeof(uint32_t) : 0);
  }
  Member* members() noexcept {
    return reinterpret_cast<Member*>(reinterpret_cast<char*>(this) + sizeof(ObjectNode));
  }
  const Member* members() const noexcept { return const_cast<ObjectNode*>(this)->members(); }
  // Valid once every member is built (count is final).
  uint32_t* index() noexcept { return reinterpret_cast<uint32_t*>(members() + count); }
  const uint32_t* index() const noexcept { return const_cast<ObjectNode*>(this)->index(); }

  static ObjectNode* allocate(std::size_t n) {
    if (n > std::numeric_limits<uint32_t>::max()) throw std::length_error("JSON object too large");
    return new (::operator new(bytes(n))) ObjectNode();
  }
  static void destroy(const ObjectNode* node) noexcept {
    auto* self = const_cast<ObjectNode*>(node);
    std::destroy_n(self->members(), self->count);
    self->~ObjectNode();
    ::operator delete(self);
  }

  // The members keep their insertion order; only the positions in the index are sorted by key.
  void build_index() noexcept {
    if (!indexed(count)) return;
    const Member* m = members();
    uint32_t* idx = index();
    for (uint32_t i = 0; i < count; ++i) idx[i] = i;
    std::sort(idx, idx + count, [&](uint32_t a, uint32_t b) { return m[a].key < m[b].key; });
  }

  // Returns a position into members() (insertion order), not into the index, or -1 when the key is
  // absent.
  std::ptrdiff_t position(std::string_view key) const noexcept {
    const Member* m = members();
    if (!indexed(count)) {
      for (uint32_t i = 0; i < count; ++i)
        if (m[i].key == key) return static_cast<std::ptrdiff_t>(i);
      return -1;
    }
    const uint32_t* idx = index();
    // Binary search over positions ordered by their members' keys. For example, with keys [b, a,
    // c] the index is [1, 0, 2].
    auto it = std::lower_bound(idx, idx + count, key,
                               [&](uint32_t a, std::string_view k) { return m[a].key < k; });
    // lower_bound yields the first key not less than `key`, so equality still has to be checked.
    if (it != idx + count && m[*it].key == key) return *it;
    return -1;
  }
};

// A deferred object: how to make it, what it answers before, and, once made, the object
// node itself (held with one reference of its own).
struct Value::DeferredNode : Node {
  DeferredNode(std::function<Value()> m, Value h, Value n, std::string_view t, bool c)
      : make(std::move(m)), head(std::move(h)), note(std::move(n)), text(t), compact(c) {}
  ~DeferredNode() {
    // The reference taken for `made` in get() or with_text() is released by adopting the node into
    // a temporary Value that dies here.
    if (const ObjectNode* o = made.load(std::memory_order_acquire)) Value::adopt(Kind::Object, o);
  }
  std::function<Value()> make;
  Value head, note;
  std::string_view text;
  bool compact;
  bool made_as_text = false;  // made from the start (with_text()): its text stands
  // Null until the object is made. It is atomic so that threads racing in get() all settle on one
  // node.
  mutable std::atomic<const ObjectNode*> made{nullptr};

  const ObjectNode* get() const noexcept {
    if (const ObjectNode* o = made.load(std::memory_order_acquire)) return o;
    // make() runs with no lock held, so two threads may both run it; only one result is kept.
    Value v = make();
    // A maker result that is not an object becomes an empty object.
    if (!v.is_object()) v = Value::object({});
    // A deferred value made of another: its object node.
    const ObjectNode* node = v.object_node();
    // This extra reference belongs to `made` and keeps the node alive after v is destroyed on
    // return.
    detail::add_ref(node->refs);
    const ObjectNode* expected = nullptr;
    // The node is published only if `made` is still null; on failure, `expected` receives the
    // winning thread's node.
    if (made.compare_exchange_strong(expected, node, std::memory_order_acq_rel)) return node;
    // Drops the reference taken at 165. v's own reference goes at scope end, so this copy is
    // freed.
    Value::adopt(Kind::Object, node);  // another thread made it first: drop this copy
    return expected;
  }
};

namespace {

// A one-byte kind plus an eight-byte union, padded to 16.
static_assert(sizeof(Value) == 16);
static_assert(alignof(Member) <= 8 && alignof(Value) <= 8);

// as_string() returns a reference for non-strings, so it needs an object that outlives every call.
const std::string& empty_string() {
  static const std::string s;
  return s;
}

// Up to 16 members are compared pairwise (at most 120 comparisons). Above that, a hash set of key
// views is used.
bool has_duplicate(std::span<const Member> members) {
  const std::size_t n = members.size();
  if (n < 2) return false;
  if (n <= 16) {
    for (std::size_t i = 1; i < n; ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (members[i].key == members[j].key) return true;
    return false;
  }
  std::unordered_map<std::string_view, std::size_t> seen;
  seen.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (!seen.emplace(members[i].key.str(), i).second) return true;
  return false;
}

// Removes earlier duplicates of a key: the last value wins, at the first position.
void dedupe(std::vector<Member>& members) {
  const std::size_t n = members.size();
  if (!has_duplicate(members)) return;
  // The map holds copies of the key text because each m is moved into `out` right after, which
  // empties its Key.
  std::unordered_map<std::string, std::size_t> first;  // key -> position in result
  std::vector<Member> out;
  out.reserve(n);
  for (auto& m : members) {
    auto [it, inserted] = first.emplace(m.key, out.size());
    if (inserted)
      out.push_back(std::move(m));
    else
      out[it->second].value = std::move(m.value);
  }
  members = std::move(out);
}

// Builds the n elements of a fresh node one by one with make(i) (which may throw), so
// that the node's count always covers exactly the built ones.
template <class NodeT, class T, class Make>
NodeT* fill(NodeT* node, T* slots, std::size_t n, Make make) {
  // On success the node's count equals n.
  try {
    for (std::size_t i = 0; i < n; ++i) {
      make(slots + i, i);
      // count rises only after make() succeeds, so a throw leaves count covering only the built
      // elements.
      ++node->count;
    }
  } catch (...) {
    // Frees the built elements and the raw memory, then rethrows to the caller.
    NodeT::destroy(node);
    throw;
  }
  return node;
}

}  // namespace

// Where names come from. Every thread looks a short name up in its own small table of
// recent names first; on a miss, in the process-wide table of kept names (under a lock),
// which takes new names until it holds kKeptNames. Kept names are never freed and never
// counted; a name that finds no room there (a text with endless distinct names) gets an
// ordinary counted copy.
struct KeyCache {
  // Entries in the per-thread table of recent names, each chosen by hash modulo this size.
  static constexpr std::size_t kSlots = 256;
  static constexpr std::size_t kLongest = 40;  // longer texts are rarely names
  static constexpr std::size_t kKeptNames = 4096;

  // The count of 1 is the caller's hold. An owned string is moved in rather than copied.
  static const Key::Node* counted(std::string_view text, std::string* owned) {
    return new Key::Node(1, owned ? std::move(*owned) : std::string(text));
  }

  static const Key::Node* kept(std::string_view text) {
    // Guards `table`, which all threads share.
    static std::mutex lock;
    // Never destroyed: values held by other statics may outlive any order of teardown.
    static auto* table = new std::unordered_map<std::string_view, const Key::Node*>();
    std::lock_guard hold(lock);
    // The table's keys view the node's own text. Kept nodes are never freed, so these views stay
    // valid.
    if (auto it = table->find(text); it != table->end()) return it->second;
    // A full table returns nullptr, which makes get() fall back to a counted copy.
    if (table->size() >= kKeptNames) return nullptr;
    // The kKept count marks the node as uncounted, so copying or destroying a Key never touches
    // its count.
    const auto* node = new Key::Node(Key::kKept, std::string(text));
    table->emplace(std::string_view(node->text), node);
    return node;
  }

  // A node holding `text`, with a hold for the caller when it is counted.
  static const Key::Node* get(std::string_view text, std::string* owned) {
    // Texts longer than kLongest bypass both tables and always get a counted copy.
    if (text.size() > kLongest) return counted(text, owned);
    // Holds only kept nodes, which are never freed, so a slot left from earlier can never dangle.
    thread_local const Key::Node* recent[kSlots] = {};  // kept names only
    // Two names that hash to the same slot just replace each other; the text comparison below
    // tells them apart.
    const Key::Node*& slot = recent[std::hash<std::string_view>{}(text) % kSlots];
    if (slot && slot->text == text) return slot;
    // Stores the kept node in the slot and returns it in one step.
    if (const Key::Node* node = kept(text)) return slot = node;
    return counted(text, owned);
  }
};

// Kept, so moved-from Keys pointing here never adjust its count.
const Key::Node Key::kEmpty(Key::kKept, std::string());
Key::Key(std::string_view s) : node_(KeyCache::get(s, nullptr)) {}
// Passing &s lets a counted node take the by-value parameter's buffer instead of copying it.
Key::Key(std::string s) : node_(KeyCache::get(s, &s)) {}

// Only called for counted keys; the node is deleted when its last hold goes.
void Key::release() noexcept {
  if (detail::drop_ref(node_->refs)) delete node_;
}

std::ostream& operator<<(std::ostream& out, const Key& key) { return out << key.str(); }

// Only called for kinds that hold a node. The kind selects the node type to free, and the deferred
// node's destructor also releases its made object.
void Value::release() noexcept {
  if (!detail::drop_ref(u_.n->refs)) return;
  switch (kind_) {
    case Kind::String:
      delete static_cast<const StringNode*>(u_.n);
      break;
    case Kind::Array:
      ArrayNode::destroy(static_cast<const ArrayNode*>(u_.n));
      break;
    case Kind::Object:
      ObjectNode::destroy(static_cast<const ObjectNode*>(u_.n));
      break;
    case Kind::Deferred:
      delete static_cast<const DeferredNode*>(u_.n);
      break;
    default:
      break;
  }
}

// A head that is not an object is dropped for null, and `compact` is cleared when there is no
// text.
Value Value::deferred(std::function<Value()> make, Value head, Value note, std::string_view text,
                      bool compact) {
  Value v;
  v.kind_ = Kind::Deferred;
  v.u_.n = new DeferredNode(std::move(make), head.is_object() ? std::move(head) : Value(),
                            std::move(note), text, compact && !text.empty());
  return v;
}

bool Value::is_made() const noexcept {
  return kind_ != Kind::Deferred ||
         static_cast<const DeferredNode*>(u_.n)->made.load(std::memory_order_acquire) != nullptr;
}

const Value& Value::deferred_head() const noexcept {
  return kind_ == Kind::Deferred ? static_cast<const DeferredNode*>(u_.n)->head : null_ref();
}

const Value& Value::deferred_note() const noexcept {
  return kind_ == Kind::Deferred ? static_cast<const DeferredNode*>(u_.n)->note : null_ref();
}

std::string_view Value::deferred_text() const noexcept {
  if (kind_ != Kind::Deferred) return {};
  const auto* node = static_cast<const DeferredNode*>(u_.n);
  // A compact text is reported while the object is unmade, or when with_text() made it. An object
  // made by `make` may differ from its text, so its text is withheld.
  if (!node->compact || (!node->made_as_text && is_made())) return {};
  return node->text;
}

// A non-object or an empty text is returned unchanged.
Value Value::with_text(Value object, std::string_view text) {
  if (!object.is_object() || text.empty()) return object;
  const ObjectNode* o = object.object_node();
  detail::add_ref(o->refs);  // the reference the node's `made` holds
  // The maker is left empty; get() never calls it because `made` is set before the node is handed
  // out.
  auto* node = new DeferredNode({}, Value(), Value(), text, true);
  node->made_as_text = true;
  node->made.store(o, std::memory_order_release);
  return adopt(Kind::Deferred, node);
}

std::string_view Value::deferred_source() const noexcept {
  return kind_ == Kind::Deferred ? static_cast<const DeferredNode*>(u_.n)->text
                                 : std::string_view();
}

// Example: for an unmade deferred object, two calls run the maker twice and give two separate
// objects.
Value Value::made_for_now() const {
  if (kind_ != Kind::Deferred) return *this;
  const auto* node = static_cast<const DeferredNode*>(u_.n);
  if (const ObjectNode* o = node->made.load(std::memory_order_acquire)) {
    // The returned Value needs its own reference; the one held by `made` stays with the deferred
    // node.
    detail::add_ref(o->refs);
    return adopt(Kind::Object, o);
  }
  // The result is not stored, so is_made() stays false afterwards.
  Value v = node->make();
  return v.is_object() ? v : Value::object({});
}

// Takes over the reference the node already carries without adding one, so each caller must pass a
// reference it owns.
Value Value::adopt(Kind kind, const Node* node) noexcept {
  Value v;
  v.kind_ = kind;
  v.u_.n = node;
  return v;
}

Value::Value(unsigned long i) noexcept : Value(static_cast<unsigned long long>(i)) {}

// Values above INT64_MAX become doubles. For example, 2^64 − 1 is rounded to about 1.8e19 and is
// no longer is_integer().
Value::Value(unsigned long long i) noexcept {
  if (i <= static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) {
    kind_ = Kind::Int;
    u_.i = static_cast<int64_t>(i);
  } else {
    kind_ = Kind::Double;
    u_.d = static_cast<double>(i);
  }
}

Value::Value(std::string s) : kind_(Kind::String) { u_.n = new StringNode(std::move(s)); }

Value Value::array(std::vector<Value> items) {
  ArrayNode* node = ArrayNode::allocate(items.size());
  fill(node, node->items(), items.size(),
       [&](Value* slot, std::size_t i) { new (slot) Value(std::move(items[i])); });
  return adopt(Kind::Array, node);
}

// Duplicates are removed first so that the node is sized for the final member count.
Value Value::object(std::vector<Member> members) {
  dedupe(members);
  ObjectNode* node = ObjectNode::allocate(members.size());
  fill(node, node->members(), members.size(),
       [&](Member* slot, std::size_t i) { new (slot) Member(std::move(members[i])); });
  node->build_index();
  return adopt(Kind::Object, node);
}

// Items are moved out, leaving the caller's span holding null Values that it can reuse.
Value Value::array_from(std::span<Value> items) {
  ArrayNode* node = ArrayNode::allocate(items.size());
  fill(node, node->items(), items.size(),
       [&](Value* slot, std::size_t i) { new (slot) Value(std::move(items[i])); });
  return adopt(Kind::Array, node);
}

// With duplicates, it falls back to object() on a moved copy; otherwise it builds straight from
// the span and skips the dedupe vector.
Value Value::object_from(std::span<Member> members) {
  if (has_duplicate(members))
    return object(std::vector<Member>(std::make_move_iterator(members.begin()),
                                      std::make_move_iterator(members.end())));
  ObjectNode* node = ObjectNode::allocate(members.size());
  fill(node, node->members(), members.size(),
       [&](Member* slot, std::size_t i) { new (slot) Member(std::move(members[i])); });
  node->build_index();
  return adopt(Kind::Object, node);
}

const Value& Value::null_ref() noexcept {
  static const Value null_value;
  return null_value;
}

// A deferred object reports Object without being made.
Type Value::type() const noexcept {
  switch (kind_) {
    case Kind::Null:
      return Type::Null;
    case Kind::Bool:
      return Type::Bool;
    case Kind::Int:
    case Kind::Double:
      return Type::Number;
    case Kind::String:
      return Type::String;
    case Kind::Array:
      return Type::Array;
    case Kind::Object:
    case Kind::Deferred:
      return Type::Object;
  }
  // Reached only for a kind outside the enum.
  return Type::Null;
}

const Value::ArrayNode* Value::array_node() const noexcept {
  return kind_ == Kind::Array ? static_cast<const ArrayNode*>(u_.n) : nullptr;
}

// For a deferred object, get() runs the maker on first call, so members(), size() and find()
// misses all make it.
const Value::ObjectNode* Value::object_node() const noexcept {
  if (kind_ == Kind::Object) return static_cast<const ObjectNode*>(u_.n);
  if (kind_ == Kind::Deferred) return static_cast<const DeferredNode*>(u_.n)->get();
  return nullptr;
}

bool Value::as_bool(bool fallback) const noexcept { return kind_ == Kind::Bool ? u_.b : fallback; }

double Value::as_double(double fallback) const noexcept {
  if (kind_ == Kind::Int) return static_cast<double>(u_.i);
  if (kind_ == Kind::Double) return u_.d;
  return fallback;
}

int64_t Value::as_int(int64_t fallback) const noexcept {
  if (kind_ == Kind::Int) return u_.i;
  // Example: 3.9 gives 3, −3.9 gives −3, and 1e19 or NaN give the fallback.
  if (kind_ == Kind::Double) {
    // -2^63 is exact as a double; 2^63 is the first value that does not fit.
    if (std::isfinite(u_.d) && u_.d >= -9223372036854775808.0 && u_.d < 9223372036854775808.0)
      return static_cast<int64_t>(u_.d);
  }
  return fallback;
}

const std::string& Value::as_string() const noexcept {
  if (kind_ == Kind::String) return static_cast<const StringNode*>(u_.n)->text;
  return empty_string();
}

std::span<const Value> Value::items() const noexcept {
  if (auto* a = array_node()) return {a->items(), a->count};
  return {};
}

std::span<const Member> Value::members() const noexcept {
  if (auto* o = object_node()) return {o->members(), o->count};
  return {};
}

std::size_t Value::size() const noexcept {
  if (auto* a = array_node()) return a->count;
  if (auto* o = object_node()) return o->count;
  return 0;
}

// A deferred object's head is searched first, so a key found there never triggers make().
const Value* Value::find(std::string_view key) const noexcept {
  if (kind_ == Kind::Deferred)
    if (const Value* v = static_cast<const DeferredNode*>(u_.n)->head.find(key)) return v;
  auto* o = object_node();
  if (!o) return nullptr;
  auto pos = o->position(key);
  return pos < 0 ? nullptr : &o->members()[pos].value;
}

const Value& Value::operator[](std::string_view key) const noexcept {
  const Value* v = find(key);
  return v ? *v : null_ref();
}

const Value& Value::item_at(std::size_t index) const noexcept {
  auto* a = array_node();
  if (!a || index >= a->count) return null_ref();
  return a->items()[index];
}

// Example: with("a", 2) on {a:1, b:3} copies b and places 2 at a's position. with("c", 2) appends
// c last.
Value Value::with(std::string_view key, Value v) const {
  auto* o = object_node();
  const std::size_t n = o ? o->count : 0;
  const Member* old = o ? o->members() : nullptr;
  const std::ptrdiff_t pos = o ? o->position(key) : -1;
  if (pos >= 0) {
    const auto p = static_cast<std::size_t>(pos);
    // A same() value gives *this back, so a no-op edit keeps node identity.
    if (old[p].value.same(v)) return *this;
    ObjectNode* node = ObjectNode::allocate(n);
    fill(node, node->members(), n, [&](Member* slot, std::size_t i) {
      if (i == p)
        new (slot) Member{old[i].key, std::move(v)};
      else
        new (slot) Member(old[i]);
    });
    if (ObjectNode::indexed(n)) std::copy_n(o->index(), n, node->index());  // same keys, same order
    return adopt(Kind::Object, node);
  }
  // A new key goes at the end, and the index is rebuilt because its sorted place is unknown.
  ObjectNode* node = ObjectNode::allocate(n + 1);
  fill(node, node->members(), n + 1, [&](Member* slot, std::size_t i) {
    if (i < n)
      new (slot) Member(old[i]);
    else
      new (slot) Member{Key(key), std::move(v)};
  });
  node->build_index();
  return adopt(Kind::Object, node);
}

Value Value::without(std::string_view key) const {
  auto* o = object_node();
  // A non-object gives an empty object, not *this.
  if (!o) return object({});
  auto pos = o->position(key);
  if (pos < 0) return *this;
  const auto p = static_cast<std::size_t>(pos);
  const Member* old = o->members();
  // Example: count 5 and p = 2 makes slot 2 take old[3] and slot 4 is dropped.
  ObjectNode* node = ObjectNode::allocate(o->count - 1);
  fill(node, node->members(), o->count - 1,
       [&](Member* slot, std::size_t i) { new (slot) Member(old[i < p ? i : i + 1]); });
  // Positions after p shift down by one, so the old index cannot be reused.
  node->build_index();
  return adopt(Kind::Object, node);
}

Value Value::with_item(std::size_t index, Value v) const {
  auto* a = array_node();
  // A non-array gives an empty array, not *this.
  if (!a) return array({});
  if (index >= a->count) return *this;
  const Value* old = a->items();
  if (old[index].same(v)) return *this;
  ArrayNode* node = ArrayNode::allocate(a->count);
  fill(node, node->items(), a->count, [&](Value* slot, std::size_t i) {
    if (i == index)
      new (slot) Value(std::move(v));
    else
      new (slot) Value(old[i]);
  });
  return adopt(Kind::Array, node);
}

// A non-array counts as empty, so the result is a one-item array.
Value Value::pushed(Value v) const {
  auto* a = array_node();
  const std::size_t n = a ? a->count : 0;
  const Value* old = a ? a->items() : nullptr;
  ArrayNode* node = ArrayNode::allocate(n + 1);
  fill(node, node->items(), n + 1, [&](Value* slot, std::size_t i) {
    if (i < n)
      new (slot) Value(old[i]);
    else
      new (slot) Value(std::move(v));
  });
  return adopt(Kind::Array, node);
}

Value Value::without_item(std::size_t index) const {
  auto* a = array_node();
  if (!a) return array({});
  if (index >= a->count) return *this;
  const Value* old = a->items();
  ArrayNode* node = ArrayNode::allocate(a->count - 1);
  fill(node, node->items(), a->count - 1,
       [&](Value* slot, std::size_t i) { new (slot) Value(old[i < index ? i : i + 1]); });
  return adopt(Kind::Array, node);
}

bool Value::same(const Value& other) const noexcept {
  if (kind_ != other.kind_) {
    // Across Int and Double only a numeric comparison applies, so Int 1 is same() as Double 1.0.
    if (is_number() && other.is_number()) return as_double() == other.as_double();
    return false;
  }
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return u_.b == other.u_.b;
    case Kind::Int:
      return u_.i == other.u_.i;
    case Kind::Double:
      return u_.d == other.u_.d;
    case Kind::String:
      // Distinct string nodes still match on equal text.
      return u_.n == other.u_.n || as_string() == other.as_string();
    case Kind::Array:
    case Kind::Object:
    case Kind::Deferred:
      // Containers match only by node, so a with_text() value and its object are not same().
      return u_.n == other.u_.n;
  }
  return false;
}

bool operator==(const Value& a, const Value& b) noexcept {
  if (a.is_number() && b.is_number()) {
    // Two Ints compare exactly, so 2^53 and 2^53 + 1 differ here, though both convert to the same
    // double.
    if (a.is_integer() && b.is_integer()) return a.u_.i == b.u_.i;
    return a.as_double() == b.as_double();
  }
  // Checked before kinds, so a deferred object and a plain one compare by their members, which
  // makes the deferred one.
  if (a.is_object() && b.is_object()) {
    if (a.u_.n == b.u_.n) return true;
    auto x = a.members(), y = b.members();
    // Member equality compares key and value in order, so reordered members are unequal.
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  }
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::Array: {
      if (a.u_.n == b.u_.n) return true;
      auto x = a.items(), y = b.items();
      return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    case Value::Kind::Object: {
      if (a.u_.n == b.u_.n) return true;
      auto x = a.members(), y = b.members();
      return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    default:
      // Scalars and strings of one kind compare as same() does.
      return a.same(b);
  }
}

}  // namespace vandrel::json
