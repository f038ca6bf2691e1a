#include "core/json/value.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vandrel::json {

struct Value::StringNode {
  std::string text;
};

struct Value::ArrayNode {
  std::vector<Value> items;
};

// Objects above this many members get a sorted index so that find() stays logarithmic
// (an object keyed by id can hold thousands of members); small ones are scanned.
static constexpr std::size_t kIndexThreshold = 12;

struct Value::ObjectNode {
  std::vector<Member> members;
  std::vector<uint32_t> index;  // positions sorted by key; empty for small objects

  void build_index() {
    if (members.size() <= kIndexThreshold) return;
    index.resize(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) index[i] = static_cast<uint32_t>(i);
    std::sort(index.begin(), index.end(),
              [&](uint32_t a, uint32_t b) { return members[a].key < members[b].key; });
  }

  std::ptrdiff_t position(std::string_view key) const noexcept {
    if (index.empty()) {
      for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].key == key) return static_cast<std::ptrdiff_t>(i);
      return -1;
    }
    auto it = std::lower_bound(index.begin(), index.end(), key,
                               [&](uint32_t a, std::string_view k) { return members[a].key < k; });
    if (it != index.end() && members[*it].key == key) return *it;
    return -1;
  }
};

namespace {

const std::string& empty_string() {
  static const std::string s;
  return s;
}

// Removes earlier duplicates of a key: the last value wins, at the first position.
void dedupe(std::vector<Member>& members) {
  const std::size_t n = members.size();
  if (n < 2) return;
  bool any = false;
  if (n <= 16) {
    for (std::size_t i = 1; i < n && !any; ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (members[i].key == members[j].key) {
          any = true;
          break;
        }
  } else {
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(n);
    for (std::size_t i = 0; i < n && !any; ++i) any = !seen.emplace(members[i].key, i).second;
  }
  if (!any) return;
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

}  // namespace

Value::Value(unsigned long i) noexcept : Value(static_cast<unsigned long long>(i)) {}

Value::Value(unsigned long long i) noexcept {
  if (i <= static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) {
    kind_ = Kind::Int;
    u_.i = static_cast<int64_t>(i);
  } else {
    kind_ = Kind::Double;
    u_.d = static_cast<double>(i);
  }
}

Value::Value(std::string s)
    : kind_(Kind::String), node_(std::make_shared<const StringNode>(StringNode{std::move(s)})) {}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::Array;
  v.node_ = std::make_shared<const ArrayNode>(ArrayNode{std::move(items)});
  return v;
}

Value Value::object(std::vector<Member> members) {
  dedupe(members);
  auto node = std::make_shared<ObjectNode>();
  node->members = std::move(members);
  node->build_index();
  return from_object_node(std::move(node));
}

Value Value::from_object_node(std::shared_ptr<const ObjectNode> node) {
  Value v;
  v.kind_ = Kind::Object;
  v.node_ = std::move(node);
  return v;
}

const Value& Value::null_ref() noexcept {
  static const Value null_value;
  return null_value;
}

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
      return Type::Object;
  }
  return Type::Null;
}

const Value::ArrayNode* Value::array_node() const noexcept {
  return kind_ == Kind::Array ? static_cast<const ArrayNode*>(node_.get()) : nullptr;
}

const Value::ObjectNode* Value::object_node() const noexcept {
  return kind_ == Kind::Object ? static_cast<const ObjectNode*>(node_.get()) : nullptr;
}

bool Value::as_bool(bool fallback) const noexcept { return kind_ == Kind::Bool ? u_.b : fallback; }

double Value::as_double(double fallback) const noexcept {
  if (kind_ == Kind::Int) return static_cast<double>(u_.i);
  if (kind_ == Kind::Double) return u_.d;
  return fallback;
}

int64_t Value::as_int(int64_t fallback) const noexcept {
  if (kind_ == Kind::Int) return u_.i;
  if (kind_ == Kind::Double) {
    // -2^63 is exact as a double; 2^63 is the first value that does not fit.
    if (std::isfinite(u_.d) && u_.d >= -9223372036854775808.0 && u_.d < 9223372036854775808.0)
      return static_cast<int64_t>(u_.d);
  }
  return fallback;
}

const std::string& Value::as_string() const noexcept {
  if (kind_ == Kind::String) return static_cast<const StringNode*>(node_.get())->text;
  return empty_string();
}

std::span<const Value> Value::items() const noexcept {
  if (auto* a = array_node()) return a->items;
  return {};
}

std::span<const Member> Value::members() const noexcept {
  if (auto* o = object_node()) return o->members;
  return {};
}

std::size_t Value::size() const noexcept {
  if (auto* a = array_node()) return a->items.size();
  if (auto* o = object_node()) return o->members.size();
  return 0;
}

const Value* Value::find(std::string_view key) const noexcept {
  auto* o = object_node();
  if (!o) return nullptr;
  auto pos = o->position(key);
  return pos < 0 ? nullptr : &o->members[static_cast<std::size_t>(pos)].value;
}

const Value& Value::operator[](std::string_view key) const noexcept {
  const Value* v = find(key);
  return v ? *v : null_ref();
}

const Value& Value::item_at(std::size_t index) const noexcept {
  auto* a = array_node();
  if (!a || index >= a->items.size()) return null_ref();
  return a->items[index];
}

Value Value::with(std::string_view key, Value v) const {
  auto* o = object_node();
  auto node = std::make_shared<ObjectNode>();
  if (o) {
    auto pos = o->position(key);
    if (pos >= 0) {
      const auto p = static_cast<std::size_t>(pos);
      if (o->members[p].value.same(v)) return *this;
      node->members = o->members;
      node->members[p].value = std::move(v);
      node->index = o->index;  // keys unchanged, so is their order
      return from_object_node(std::move(node));
    }
    node->members.reserve(o->members.size() + 1);
    node->members = o->members;
  }
  node->members.push_back(Member{std::string(key), std::move(v)});
  node->build_index();
  return from_object_node(std::move(node));
}

Value Value::without(std::string_view key) const {
  auto* o = object_node();
  if (!o) return object({});
  auto pos = o->position(key);
  if (pos < 0) return *this;
  auto node = std::make_shared<ObjectNode>();
  node->members.reserve(o->members.size() - 1);
  for (std::size_t i = 0; i < o->members.size(); ++i)
    if (i != static_cast<std::size_t>(pos)) node->members.push_back(o->members[i]);
  node->build_index();
  return from_object_node(std::move(node));
}

Value Value::with_item(std::size_t index, Value v) const {
  auto* a = array_node();
  if (!a) return array({});
  if (index >= a->items.size()) return *this;
  if (a->items[index].same(v)) return *this;
  auto items = a->items;
  items[index] = std::move(v);
  return array(std::move(items));
}

Value Value::pushed(Value v) const {
  std::vector<Value> items;
  if (auto* a = array_node()) {
    items.reserve(a->items.size() + 1);
    items = a->items;
  }
  items.push_back(std::move(v));
  return array(std::move(items));
}

Value Value::without_item(std::size_t index) const {
  auto* a = array_node();
  if (!a) return array({});
  if (index >= a->items.size()) return *this;
  std::vector<Value> items;
  items.reserve(a->items.size() - 1);
  for (std::size_t i = 0; i < a->items.size(); ++i)
    if (i != index) items.push_back(a->items[i]);
  return array(std::move(items));
}

bool Value::same(const Value& other) const noexcept {
  if (kind_ != other.kind_) {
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
      return node_ == other.node_ || as_string() == other.as_string();
    case Kind::Array:
    case Kind::Object:
      return node_ == other.node_;
  }
  return false;
}

bool operator==(const Value& a, const Value& b) noexcept {
  if (a.is_number() && b.is_number()) {
    if (a.is_integer() && b.is_integer()) return a.u_.i == b.u_.i;
    return a.as_double() == b.as_double();
  }
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::Array: {
      if (a.node_ == b.node_) return true;
      auto x = a.items(), y = b.items();
      return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    case Value::Kind::Object: {
      if (a.node_ == b.node_) return true;
      auto x = a.members(), y = b.members();
      return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    default:
      return a.same(b);
  }
}

}  // namespace vandrel::json
