#pragma once
// One immutable JSON value. Strings, arrays and objects live in shared nodes that never
// change after they are built, so copying a Value is a reference-count bump and "this
// subtree is unchanged" is a pointer comparison (same()). Building a changed value
// (with(), pushed(), …) re-uses every untouched child.
//
// A Value is 16 bytes: a kind and either a number or a pointer to its node. A node is
// one allocation holding an atomic reference count (values cross threads) and its
// content: the items of an array and the members of an object follow the node's header
// in the same allocation, so a large library costs little more than its text.
//
// An object can also be deferred: it is made by a function on first use of its members
// (once, whichever thread asks first; a thread that loses the race drops its copy).
// Until then it answers its type, a few members given in advance (its head) and
// identity without making anything, and it may carry the text it reads as, which
// write() then copies as it stands. The store keeps the projects nobody has opened this
// way, as the text of the file, so a start costs the project shown, not the library;
// printing the whole library makes each one for its turn and copies the text of those
// that making left as they were read.
#include <atomic>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vandrel::json {

enum class Type { Null, Bool, Number, String, Array, Object };

// Containers deeper than this are refused by parse(); the record code walks values
// recursively, so an unbounded depth would be a stack overflow waiting for a bad file.
inline constexpr int kMaxDepth = 512;

struct Member;

namespace detail {
// Reference counts of shared nodes. Like the standard library's shared pointers, they
// skip the atomic operation while the process has a single thread (a command-line run,
// a test): nothing can race then, and the flag never turns back once a thread starts.
inline bool single_threaded() noexcept {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  return __libc_single_threaded;
#else
  return false;
#endif
}
inline void add_ref(std::atomic<uint32_t>& refs) noexcept {
  if (single_threaded())
    refs.store(refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  else
    refs.fetch_add(1, std::memory_order_relaxed);
}
// True when that was the last reference.
inline bool drop_ref(std::atomic<uint32_t>& refs) noexcept {
  if (single_threaded()) {
    const uint32_t n = refs.load(std::memory_order_relaxed);
    refs.store(n - 1, std::memory_order_relaxed);
    return n == 1;
  }
  return refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}
}  // namespace detail

// The name of an object's member. An object holds few distinct names, repeated many
// times ("id", "name", "title", …): a Key is one pointer to a shared, immutable copy of
// its text. The first few thousand short names a process meets are kept for good and
// never counted, so copying a member costs nothing for its name; names past that are
// counted copies, and the reader still gives every occurrence of a name in one text the
// same copy.
class Key {
 public:
  Key() noexcept : node_(&kEmpty) {}
  Key(std::string_view s);
  Key(std::string s);
  Key(const char* s) : Key(std::string_view(s)) {}
  Key(const Key& other) noexcept : node_(other.node_) {
    if (counted()) detail::add_ref(node_->refs);
  }
  Key(Key&& other) noexcept : node_(std::exchange(other.node_, &kEmpty)) {}
  Key& operator=(Key other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~Key() {
    if (counted()) release();
  }

  const std::string& str() const noexcept { return node_->text; }
  operator const std::string&() const noexcept { return node_->text; }
  operator std::string_view() const noexcept { return node_->text; }
  std::size_t size() const noexcept { return node_->text.size(); }
  bool empty() const noexcept { return node_->text.empty(); }
  bool starts_with(std::string_view prefix) const noexcept {
    return node_->text.starts_with(prefix);
  }

  friend bool operator==(const Key& a, const Key& b) noexcept {
    return a.node_ == b.node_ || a.node_->text == b.node_->text;
  }
  friend bool operator==(const Key& a, std::string_view b) noexcept { return a.node_->text == b; }
  friend bool operator==(const Key& a, const std::string& b) noexcept { return a.node_->text == b; }
  friend bool operator==(const Key& a, const char* b) noexcept { return a.node_->text == b; }
  friend std::string operator+(std::string a, const Key& b) { return a += b.str(); }
  friend std::string operator+(const Key& a, std::string_view b) {
    return a.str() + std::string(b);
  }

  friend std::strong_ordering operator<=>(const Key& a, const Key& b) noexcept {
    return a.node_->text <=> b.node_->text;
  }
  friend std::strong_ordering operator<=>(const Key& a, std::string_view b) noexcept {
    return std::string_view(a.node_->text) <=> b;
  }

 private:
  static constexpr uint32_t kKept = UINT32_MAX;  // the count of a name kept for good
  struct Node {
    Node(uint32_t count, std::string s) : refs(count), text(std::move(s)) {}
    mutable std::atomic<uint32_t> refs;
    std::string text;
  };
  friend struct KeyCache;
  static const Node kEmpty;  // the empty name, kept (a moved-from Key holds it)
  bool counted() const noexcept { return node_->refs.load(std::memory_order_relaxed) != kKept; }
  void release() noexcept;
  const Node* node_;
};

std::ostream& operator<<(std::ostream& out, const Key& key);

class Value {
 public:
  // Written out, not "= default": clang refuses a defaulted one in the default arguments
  // of this class's own members (deferred() below).
  Value() noexcept {}
  Value(const Value& other) noexcept : kind_(other.kind_), u_(other.u_) {
    if (holds_node()) detail::add_ref(u_.n->refs);
  }
  Value(Value&& other) noexcept : kind_(other.kind_), u_(other.u_) { other.kind_ = Kind::Null; }
  Value& operator=(const Value& other) noexcept {
    Value copy(other);
    swap(copy);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    Value moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~Value() {
    if (holds_node()) release();
  }
  void swap(Value& other) noexcept {
    std::swap(kind_, other.kind_);
    std::swap(u_, other.u_);
  }

  Value(std::nullptr_t) noexcept {}
  Value(bool b) noexcept : kind_(Kind::Bool) { u_.b = b; }
  Value(int i) noexcept : Value(static_cast<long long>(i)) {}
  Value(unsigned i) noexcept : Value(static_cast<long long>(i)) {}
  Value(long i) noexcept : Value(static_cast<long long>(i)) {}
  Value(long long i) noexcept : kind_(Kind::Int) { u_.i = static_cast<int64_t>(i); }
  Value(unsigned long i) noexcept;
  Value(unsigned long long i) noexcept;
  Value(double d) noexcept : kind_(Kind::Double) { u_.d = d; }
  Value(std::string s);
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(const char* s) : Value(std::string(s)) {}

  static Value array(std::vector<Value> items);
  // A later duplicate of a key replaces the earlier value but keeps the first position.
  static Value object(std::vector<Member> members);
  // The same, moving the items (members) out of a list the caller keeps and reuses: a
  // reader building many containers then grows one list instead of a vector for each.
  static Value array_from(std::span<Value> items);
  static Value object_from(std::span<Member> members);

  // A deferred object (see above). `make` gives the object (anything else counts as an
  // empty one); it must not throw, since member access cannot fail. Each member of
  // `head` must be exactly the member make() gives under that name: find() answers
  // those from the head. `note` is the maker's own, kept with the value. `text`, when
  // given, is the text the object was read from, valid (with what make() reads) for as
  // long as the value lives; `compact` says it is exactly the text write() makes of the
  // object, so that write() may copy it.
  static Value deferred(std::function<Value()> make, Value head = {}, Value note = {},
                        std::string_view text = {}, bool compact = false);
  // An object that reads as `text`, which must be exactly what write() makes of it
  // (compact, the writer's own spelling) and stay valid for as long as the value lives:
  // write() copies the text. It answers as `object` otherwise (members, equality), but is
  // not same() as it. A maker that finds the object it read needs no change hands it back
  // so: written for now, it is then copied rather than written again; made for good, the
  // deferred value holds `object` itself.
  static Value with_text(Value object, std::string_view text);
  bool is_deferred() const noexcept { return kind_ == Kind::Deferred; }
  // Whether a deferred object has been made (true for every other value).
  bool is_made() const noexcept;
  // The head and the note of a deferred object (a shared null for other values).
  const Value& deferred_head() const noexcept;
  const Value& deferred_note() const noexcept;
  // The compact text of a deferred object not yet made (or made by with_text()), when it
  // carries one; empty otherwise.
  std::string_view deferred_text() const noexcept;
  // The text a deferred object was read from, made or not (empty when none).
  std::string_view deferred_source() const noexcept;
  // What a deferred object not yet made is made as, without keeping it: for a one-off
  // reader of a large value (a whole library printed) that need not hold every part at
  // once. Each call makes it anew (a maker that makes fresh ids gives new ones each
  // time), and what it gives may read its text from what the deferred object holds: use
  // it while the deferred object lives. A made deferred object gives what it was made as;
  // any other value, itself.
  Value made_for_now() const;

  Type type() const noexcept;
  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_number() const noexcept { return kind_ == Kind::Int || kind_ == Kind::Double; }
  bool is_string() const noexcept { return kind_ == Kind::String; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_object() const noexcept { return kind_ == Kind::Object || kind_ == Kind::Deferred; }
  // A number held as an exact 64-bit integer (parsed without fraction or exponent, or
  // built from an integer). Such numbers are written without a decimal point.
  bool is_integer() const noexcept { return kind_ == Kind::Int; }

  bool as_bool(bool fallback = false) const noexcept;
  double as_double(double fallback = 0) const noexcept;
  // Integers as they are; a finite double inside the int64 range is truncated toward
  // zero; anything else gives the fallback.
  int64_t as_int(int64_t fallback = 0) const noexcept;
  // The empty string when not a string.
  const std::string& as_string() const noexcept;
  // Empty when not an array / not an object.
  std::span<const Value> items() const noexcept;
  std::span<const Member> members() const noexcept;
  // Items of an array, members of an object, 0 otherwise.
  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }

  // nullptr when absent or when this is not an object.
  const Value* find(std::string_view key) const noexcept;
  // The item at an index; a shared null when out of range or not an array.
  const Value& item_at(std::size_t index) const noexcept;
  bool has(std::string_view key) const noexcept { return find(key) != nullptr; }
  // A shared null when absent / out of range / not a container of that kind.
  const Value& operator[](std::string_view key) const noexcept;
  const Value& operator[](const char* key) const noexcept { return (*this)[std::string_view(key)]; }
  template <std::integral I>
  requires(!std::same_as<I, bool>) const Value& operator[](I index) const noexcept {
    if constexpr (std::is_signed_v<I>)
      if (index < 0) return null_ref();
    return item_at(static_cast<std::size_t>(index));
  }

  // New values; the receiver never changes and untouched children are shared. Called on
  // something that is not an object (array), with/without (with_item/…) treat it as an
  // empty object (array). Setting a member to a value that is already same() returns
  // *this, so a no-op edit keeps identity.
  Value with(std::string_view key, Value v) const;
  Value without(std::string_view key) const;
  Value with_item(std::size_t index, Value v) const;  // out of range: unchanged
  Value pushed(Value v) const;
  Value without_item(std::size_t index) const;  // out of range: unchanged

  // Identity: the same shared node for arrays and objects; equal content for scalars and
  // strings. Cheap: never walks children.
  bool same(const Value& other) const noexcept;
  // Deep equality. Numbers compare by value (1 == 1.0); objects compare member by member
  // in order, so the same members in another order are a different value.
  friend bool operator==(const Value& a, const Value& b) noexcept;

  // The address of the shared node (nullptr for scalars); useful as a cache key.
  const void* node() const noexcept { return holds_node() ? u_.n : nullptr; }

  static const Value& null_ref() noexcept;

 private:
  enum class Kind : uint8_t { Null, Bool, Int, Double, String, Array, Object, Deferred };
  // The header every node starts with.
  struct Node {
    mutable std::atomic<uint32_t> refs{1};
  };
  struct StringNode;
  struct ArrayNode;
  struct ObjectNode;
  struct DeferredNode;
  friend class ObjectBuilder;
  friend class ArrayBuilder;

  bool holds_node() const noexcept { return kind_ >= Kind::String; }
  void release() noexcept;
  const ArrayNode* array_node() const noexcept;
  const ObjectNode* object_node() const noexcept;
  static Value adopt(Kind kind, const Node* node) noexcept;

  Kind kind_ = Kind::Null;
  union {
    bool b;
    int64_t i;
    double d;
    const Node* n;
  } u_{};
};

struct Member {
  Key key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

// Collects members, then builds the object once. Same duplicate rule as Value::object.
class ObjectBuilder {
 public:
  ObjectBuilder() = default;
  explicit ObjectBuilder(std::size_t reserve) { members_.reserve(reserve); }
  ObjectBuilder& add(Key key, Value value) {
    members_.push_back(Member{std::move(key), std::move(value)});
    return *this;
  }
  std::size_t size() const { return members_.size(); }
  Value build() && { return Value::object(std::move(members_)); }

 private:
  std::vector<Member> members_;
};

class ArrayBuilder {
 public:
  ArrayBuilder() = default;
  explicit ArrayBuilder(std::size_t reserve) { items_.reserve(reserve); }
  ArrayBuilder& add(Value value) {
    items_.push_back(std::move(value));
    return *this;
  }
  std::size_t size() const { return items_.size(); }
  Value build() && { return Value::array(std::move(items_)); }

 private:
  std::vector<Value> items_;
};

// A text that is not one well-formed JSON value. offset is the byte where the problem
// was found; line and column count from 1 (column in bytes).
struct ParseError : std::runtime_error {
  ParseError(const std::string& reason, std::size_t offset, std::size_t line, std::size_t column);
  std::string reason;
  std::size_t offset;
  std::size_t line;
  std::size_t column;
};

// Parses one JSON value (surrounding whitespace and a leading UTF-8 byte order mark are
// allowed). Throws ParseError. Reads what a browser's JSON.parse reads: an escaped lone
// UTF-16 surrogate is kept (as its three-byte generalised UTF-8 form, which write()
// escapes again), a number too large for a double is an infinity, one too small a zero.
Value parse(std::string_view text);

// Which members of a top-level object parse_members() reads in outline: such a member
// is checked exactly as any other (a text it accepts parses in full later), but each
// array standing at `depth` (the top-level object's members stand at 1) as the value
// of a name `key` accepts is not built: it stands as the number of its items that are
// objects (outlined_count()). A reader keeps the member's text to parse it in full
// when it is needed.
struct Outline {
  std::function<bool(std::string_view top_key)> member;
  int depth = 0;
  std::function<bool(std::string_view key)> key;
};

// The number of object items of an array read in outline; nothing for any other value
// (no text parses to what an outlined array stands as).
std::optional<std::size_t> outlined_count(const Value& v);

// One member of a top-level object as it stands in the text.
struct SourceMember {
  std::string key;
  Value value;            // in outline when `outlined`
  std::string_view text;  // the value's text, a view into the parsed text
  bool outlined = false;
  // The text is exactly what write() makes of the value it parses to (compact, the
  // writer's own escapes and numbers), so it can be written again as it stands. Only
  // worked out for members read in outline.
  bool canonical = false;
};

// The members of a text holding one JSON object, in text order with every duplicate of a
// key (the caller decides which one counts). Throws ParseError for text that is not
// JSON; nothing when it is JSON but not an object.
std::optional<std::vector<SourceMember>> parse_members(std::string_view text);
// As above; now and then calls passed(offset) with an offset before which the reader no
// longer needs the text (it still reads it again to place an error), so that a caller
// reading a mapped file can hand those pages back while a large text is read.
std::optional<std::vector<SourceMember>> parse_members(
    std::string_view text, const std::function<void(std::size_t)>& passed);
std::optional<std::vector<SourceMember>> parse_members(
    std::string_view text, const std::function<void(std::size_t)>& passed, const Outline& outline);

// A text holding one JSON object with one long array in it, read so that the array's
// items are not built: the whole text is checked exactly as parse() checks it (the same
// errors at the same places), the members other than `key` are built, and the items of
// the array stand as their texts (views into `text`; parse() reads each as that item),
// for a reader that takes them one at a time.
struct ObjectWithItems {
  Value others;  // the object without its `key` members
  // The items of the last `key` member; none when that member is not an array or absent.
  std::optional<std::vector<std::string_view>> items;
};
// Nothing when the text is JSON but not an object.
std::optional<ObjectWithItems> parse_with_items(std::string_view text, std::string_view key);

struct WriteOptions {
  int indent = 0;          // 0: compact; otherwise spaces per level, one member per line
  bool escape_lt = false;  // every "<" as \u003c, for JSON placed inside a <script> element
  // Deferred objects not yet made are made for the write only (made_for_now()) and let
  // go once written, so that writing a large library holds one of them at a time.
  bool make_for_now = false;
};

// Non-finite doubles are written as null (as a browser does), a lone surrogate held in
// its generalised UTF-8 form as its \u escape, and other bytes that are not UTF-8 as
// U+FFFD, so the output always parses.
std::string write(const Value& v, const WriteOptions& options = {});
void write_to(std::string& out, const Value& v, const WriteOptions& options = {});
// The same text streamed a chunk at a time: a large value is written without ever being
// held whole as text.
void write_to(std::ostream& out, const Value& v, const WriteOptions& options = {});
// One JSON string (with its quotes), for writers that build JSON text themselves.
void write_string(std::string& out, std::string_view s, bool escape_lt = false);

}  // namespace vandrel::json
