// The search index: a dictionary of folded words with, for each, the sorted list of
// units that hold it (one bit marking a hit in a title or name), the units themselves
// (each pointing at its record, which its item holds, shared with the library and never
// a copy of its text), and per project the records indexed, so an update re-indexes
// only records that are not the same nodes.
// A query collects candidates from the lists, then reads the few best candidates'
// own text again to check phrases, measure closeness and cut snippets.
#include "core/search/index.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <unordered_set>

#include "core/base/utf16.hpp"
#include "core/search/fold.hpp"

namespace vandrel::search {
namespace {

using json::Value;

enum class Kind : uint8_t { Project, Checklist, Step, Doc, Diagram, File };
enum class Field : uint8_t { Name, Title, Details, Description, Body, Label, Text };

std::string_view kind_name(Kind k) {
  switch (k) {
    case Kind::Project:
      return "project";
    case Kind::Checklist:
    case Kind::Step:
      return "checklist";
    case Kind::Doc:
      return "doc";
    case Kind::Diagram:
      return "diagram";
    case Kind::File:
      return "file";
  }
  return "";
}

std::string_view field_name(Field f) {
  switch (f) {
    case Field::Name:
      return "name";
    case Field::Title:
      return "title";
    case Field::Details:
      return "details";
    case Field::Description:
      return "description";
    case Field::Body:
      return "body";
    case Field::Label:
      return "label";
    case Field::Text:
      return "text";
  }
  return "";
}

// Hits in these fields rank a unit above hits in its longer texts.
bool title_class(Kind k, Field f) {
  return f == Field::Name || f == Field::Title || (k == Kind::File && f == Field::Label);
}

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// A unit points at its record rather than holding a reference of its own: its item keeps
// the record alive (a checklist's item holds the checklist and with it every step; a
// project's name lives in the project its slot holds), so making a unit per step touches
// none of the steps' nodes (a shared count is an atomic operation on a cold line), and
// the first read of each step happens on the threads that read their words. Whenever a
// holder changes, the pointers into the tree it held move to the new one before the old
// one is let go.
struct Unit {
  // The step, checklist, doc, drawing or file; a project's name text.
  const Value* record = &Value::null_ref();
  uint32_t project = kNone;
  uint32_t parent = kNone;  // a step's checklist unit
  Kind kind = Kind::Project;
  bool live = false;
};

std::string_view last_component(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The named members of a record in one pass over its members (a record's names are
// distinct), null for those it lacks: cheaper than a look-up per name.
template <std::size_t N>
[[gnu::always_inline]] inline std::array<const Value*, N> members_named(
    const Value& r, const std::array<std::string_view, N>& names) {
  std::array<const Value*, N> out;
  out.fill(&Value::null_ref());
  for (const json::Member& m : r.members()) {
    const std::string& key = m.key.str();
    for (std::size_t i = 0; i < N; ++i) {
      if (key.size() == names[i].size() && key == names[i]) {
        out[i] = &m.value;
        break;
      }
    }
  }
  return out;
}

// The texts of a unit, in a fixed order; `sub` names a section for section names.
template <class Each>
void each_field(const Unit& u, Each&& each) {
  const Value& r = *u.record;
  auto labels = [&](const Value& list) {
    for (const Value& res : list.items()) each(Field::Label, res["label"].as_string(), "");
  };
  switch (u.kind) {
    case Kind::Project:
      each(Field::Name, r.as_string(), "");
      break;
    case Kind::Checklist: {
      const auto [name, description, sections, resources] =
          members_named<4>(r, {"name", "description", "sections", "resources"});
      each(Field::Name, name->as_string(), "");
      each(Field::Description, description->as_string(), "");
      for (const Value& s : sections->items())
        each(Field::Name, s["name"].as_string(), s["id"].as_string());
      labels(*resources);
      break;
    }
    case Kind::Step: {
      const auto [title, details, resources] =
          members_named<3>(r, {"title", "details", "resources"});
      each(Field::Title, title->as_string(), "");
      each(Field::Details, details->as_string(), "");
      labels(*resources);
      break;
    }
    case Kind::Doc: {
      const auto [name, body, resources] = members_named<3>(r, {"name", "body", "resources"});
      each(Field::Name, name->as_string(), "");
      each(Field::Body, body->as_string(), "");
      labels(*resources);
      break;
    }
    case Kind::Diagram:
      each(Field::Name, r["name"].as_string(), "");
      break;
    case Kind::File:
      each(Field::Label, r["label"].as_string(), "");
      each(Field::Name, last_component(r["target"].as_string()), "");
      break;
  }
}

struct Term {
  std::string text;
  std::vector<uint32_t> postings;  // unit << 1 | hit in a title or name, sorted
  bool live = true;
  uint32_t mark = 0;  // the stamp of the unit being added that last listed this word
};

// A word's hash: its head times an odd constant (one multiplication for the short words
// most text is made of), the rest folded in eight bytes at a time; the high half.
[[gnu::always_inline]] inline uint32_t hash_word(std::string_view w, uint64_t head) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  uint64_t h = head * kOdd;
  const std::size_t n = w.size();
  if (n > 8) {
    std::size_t i = 8;
    for (; i + 8 <= n; i += 8) {
      uint64_t x;
      std::memcpy(&x, w.data() + i, 8);
      h = (std::rotl(h, 29) ^ x) * kOdd;
    }
    if (i < n) {
      uint64_t x;
      std::memcpy(&x, w.data() + n - 8, 8);  // the last eight bytes, overlapping
      h = (std::rotl(h, 29) ^ x ^ n) * kOdd;
    }
  }
  return static_cast<uint32_t>(h >> 32);
}

// The dictionary: folded word to term, open addressing with linear probing over a table
// of a power of two slots, at most half full. A slot keeps the word's hash and first
// eight bytes beside its term, so a probe for a short word never reads the term, and a
// longer one only when those agree. Removing a word shifts the probe run after it back,
// so no tombstones pile up.
class Dictionary {
 public:
  struct Key {
    std::string_view word;
    uint64_t head;
    uint32_t hash;
  };
  [[gnu::always_inline]] static Key key_of(std::string_view w, uint64_t head) {
    return Key{w, head, hash_word(w, head)};
  }
  static Key key_of(std::string_view w) { return key_of(w, word_head(w)); }

  [[gnu::always_inline]] uint32_t find(const Key& k, const std::vector<Term>& terms) const {
    if (slots_.empty()) return kNone;
    for (std::size_t i = k.hash & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.term == kNone) return kNone;
      if (s.hash == k.hash && s.head == k.head &&
          (k.word.size() < 8 || terms[s.term].text == k.word))
        return s.term;
    }
  }
  uint32_t find(std::string_view w, const std::vector<Term>& terms) const {
    return find(key_of(w), terms);
  }

  // The key's word must not be in the table yet.
  void insert(const Key& k, uint32_t term) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(Slot{k.head, k.hash, term});
    ++count_;
  }

  void erase(std::string_view w, const std::vector<Term>& terms) {
    if (slots_.empty()) return;
    const Key k = key_of(w);
    std::size_t i = k.hash & mask_;
    for (;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.term == kNone) return;
      if (s.hash == k.hash && s.head == k.head && terms[s.term].text == w) break;
    }
    // Backward shift: each later slot of the run whose home is not cyclically within
    // (hole, slot] moves into the hole, which moves to where it was.
    for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      if (slots_[j].term == kNone) break;
      const std::size_t home = slots_[j].hash & mask_;
      const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = Slot{};
    --count_;
  }

  template <class Each>
  void each_term(Each&& each) const {
    for (const Slot& s : slots_)
      if (s.term != kNone) each(s.term);
  }

  std::size_t memory_bytes() const { return slots_.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    uint64_t head = 0;
    uint32_t hash = 0;
    uint32_t term = kNone;
  };

  void place(Slot slot) {
    std::size_t i = slot.hash & mask_;
    while (slots_[i].term != kNone) i = (i + 1) & mask_;
    slots_[i] = slot;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old)
      if (s.term != kNone) place(s);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

struct Item {
  Value record;
  std::vector<uint32_t> units;
  uint64_t seen = 0;  // the last sync of its project that met it
};

struct ProjectSlot {
  Value project;
  std::string id;
  uint64_t seen = 0;  // the last update that met the project
  uint32_t name_unit = kNone;
  std::unordered_map<std::string, Item> items;  // by list letter and id
  // Per list, the item met at each place at the last sync (null for a record that is not
  // an object): a record still the same at its place needs no key and no look-up.
  std::array<std::vector<Item*>, 4> order;
};
// Units point at their items' records, so the items must not move when the list of slots
// grows: moving a slot hands its map's nodes over as they are, a copy would not.
static_assert(std::is_nothrow_move_constructible_v<ProjectSlot>);

// One part of a query: a word (matched as the start of a word) or a phrase.
struct Clause {
  std::vector<std::string> words;
  bool last_prefix = true;  // the last word may be the start of a longer one
};

constexpr std::size_t kMaxClauses = 32;
constexpr std::size_t kMaxPhraseWords = 32;
// Candidates read again to rank them; beyond this, the best by title hits and recency.
constexpr std::size_t kVerifyBudget = 2000;
constexpr uint32_t kSnippetUnits = 160;
constexpr uint32_t kSnippetLead = 40;
// A build reads its units on several threads once there are this many.
constexpr std::size_t kParallelUnits = 4096;
constexpr std::size_t kMaxThreads = 8;

std::vector<Clause> parse_query(std::string_view q) {
  std::vector<Clause> out;
  auto add_words = [&](std::string_view text, bool phrase, bool closed) {
    std::vector<Word> ws = words_of(text);
    if (ws.empty()) return;
    if (phrase) {
      Clause c;
      for (auto& w : ws) {
        if (c.words.size() == kMaxPhraseWords) break;
        c.words.push_back(std::move(w.folded));
      }
      c.last_prefix = !closed;
      out.push_back(std::move(c));
      return;
    }
    // Outside quotes, words that a separator other than a space joins ("e-mail")
    // stay together as a phrase.
    std::size_t i = 0;
    while (i < ws.size()) {
      Clause c;
      c.words.push_back(std::move(ws[i].folded));
      std::size_t j = i + 1;
      while (j < ws.size() && c.words.size() < kMaxPhraseWords) {
        std::string_view between =
            text.substr(ws[j - 1].byte_end, ws[j].byte_start - ws[j - 1].byte_end);
        bool spaced = false;
        for (std::size_t p = 0; p < between.size();) {
          if (utf16::is_space(utf16::next_code_point(between, p))) spaced = true;
        }
        if (spaced) break;
        c.words.push_back(std::move(ws[j].folded));
        ++j;
      }
      out.push_back(std::move(c));
      i = j;
    }
  };
  std::size_t pos = 0;
  while (pos < q.size() && out.size() < kMaxClauses) {
    std::size_t quote = q.find('"', pos);
    if (quote == std::string_view::npos) {
      add_words(q.substr(pos), false, false);
      break;
    }
    add_words(q.substr(pos, quote - pos), false, false);
    std::size_t close = q.find('"', quote + 1);
    if (close == std::string_view::npos) {
      add_words(q.substr(quote + 1), true, false);
      break;
    }
    add_words(q.substr(quote + 1, close - quote - 1), true, true);
    pos = close + 1;
  }
  if (out.size() > kMaxClauses) out.resize(kMaxClauses);
  return out;
}

bool word_matches(std::string_view word, std::string_view wanted, bool prefix) {
  return prefix ? word.starts_with(wanted) : word == wanted;
}

// The UTF-8 text between two UTF-16 offsets, line breaks and tabs shown as spaces.
std::string slice_units(std::string_view text, uint32_t from, uint32_t to) {
  std::string out;
  uint32_t unit = 0;
  std::size_t pos = 0;
  while (pos < text.size() && unit < to) {
    std::size_t start = pos;
    char32_t cp = utf16::next_code_point(text, pos);
    uint32_t n = cp > 0xFFFF ? 2 : 1;
    if (unit >= from) {
      if (cp == '\n' || cp == '\r' || cp == '\t')
        out.push_back(' ');
      else
        out.append(text.substr(start, pos - start));
    }
    unit += n;
  }
  return out;
}

// The heading line above a byte offset of a Markdown body, outside code fences.
std::string heading_above(std::string_view body, std::size_t offset) {
  std::string heading;
  bool fenced = false;
  std::size_t line = 0;
  while (line < body.size() && line <= offset) {
    std::size_t end = body.find('\n', line);
    if (end == std::string_view::npos) end = body.size();
    std::string_view text = body.substr(line, end - line);
    std::size_t indent = 0;
    while (indent < text.size() && indent < 4 && text[indent] == ' ') ++indent;
    std::string_view t = text.substr(indent);
    if (indent < 4 && (t.starts_with("```") || t.starts_with("~~~"))) {
      fenced = !fenced;
    } else if (!fenced && indent < 4 && t.starts_with('#')) {
      std::size_t hashes = t.find_first_not_of('#');
      if (hashes == std::string_view::npos) hashes = t.size();
      if (hashes <= 6 && (hashes == t.size() || t[hashes] == ' ' || t[hashes] == '\t')) {
        std::string_view h = utf16::trim(t.substr(hashes));
        while (!h.empty() && h.back() == '#') h.remove_suffix(1);
        heading = std::string(utf16::trim(h));
      }
    }
    line = end + 1;
  }
  return heading;
}

}  // namespace

struct Index::State {
  std::vector<Unit> units;
  std::vector<uint32_t> free_units;
  std::vector<Term> terms;
  Dictionary dict;
  uint32_t stamp = 0;  // the mark of the unit add_unit is listing
  // While a fresh build runs, add_unit only makes units and notes them here; their words
  // are listed at the end, all at once (list_deferred). Nothing is removed meanwhile.
  std::vector<uint32_t>* deferred = nullptr;
  std::vector<uint32_t> sorted;   // live and dead term ids, by text
  std::vector<uint32_t> pending;  // terms added since `sorted` was made
  std::size_t dead_terms = 0;
  std::vector<ProjectSlot> slots;
  std::vector<uint32_t> free_slots;
  std::unordered_map<std::string, uint32_t> slot_of;
  // Marks of the current update and project sync: what is met is marked, what is left
  // unmarked has gone. (An update after a tick walks every item of a project: marks
  // cost nothing where a set of the keys met would copy each one.)
  uint64_t update_mark = 0;
  uint64_t sync_mark = 0;
  // The slot met at each place of the library's projects at the last update (kNone for
  // none): a project still the same at its place is passed over without a look-up.
  std::vector<uint32_t> project_order;

  // ---- Units ----

  uint32_t new_unit(Unit u) {
    u.live = true;
    uint32_t id;
    if (!free_units.empty()) {
      id = free_units.back();
      free_units.pop_back();
      units[id] = std::move(u);
    } else {
      id = static_cast<uint32_t>(units.size());
      units.push_back(std::move(u));
    }
    return id;
  }

  // The unit's words, each once, with whether it is in a title or name.
  std::vector<std::pair<uint32_t, bool>> unit_terms(uint32_t id, bool create) {
    std::vector<std::pair<uint32_t, bool>> found;
    const Unit& u = units[id];
    each_field(u, [&](Field f, std::string_view text, std::string_view) {
      const bool title = title_class(u.kind, f);
      for_each_folded(text, [&](std::string_view w, uint64_t head) {
        const uint32_t t =
            create ? term_of(w, head) : dict.find(Dictionary::key_of(w, head), terms);
        if (t != kNone) found.emplace_back(t, title);
      });
    });
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) {
      return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](auto& a, auto& b) { return a.first == b.first; }),
                found.end());
    return found;
  }

  // The word's term, made when the index does not know the word yet.
  [[gnu::always_inline]] uint32_t term_of(std::string_view w, uint64_t head) {
    const Dictionary::Key k = Dictionary::key_of(w, head);
    uint32_t t = dict.find(k, terms);
    if (t != kNone) return t;
    t = static_cast<uint32_t>(terms.size());
    terms.push_back(Term{std::string(w), {}, true});
    dict.insert(k, t);
    pending.push_back(t);
    return t;
  }

  // The building loop: each word of the new unit goes on its list as it is read, once
  // (the term's mark says it is already there), its title bit set by any title hit.
  uint32_t add_unit(Unit u) {
    const uint32_t id = new_unit(std::move(u));
    if (deferred) {
      deferred->push_back(id);
      return id;
    }
    if (++stamp == 0) {
      for (Term& t : terms) t.mark = 0;
      stamp = 1;
    }
    const Unit& unit = units[id];
    each_field(unit, [&](Field f, std::string_view text, std::string_view) {
      const uint32_t title = title_class(unit.kind, f) ? 1 : 0;
      for_each_folded(text, [&](std::string_view w, uint64_t head) {
        Term& term = terms[term_of(w, head)];
        auto& p = term.postings;
        if (term.mark != stamp) {
          term.mark = stamp;
          const uint32_t entry = id << 1 | title;
          if (p.empty() || p.back() < entry)
            p.push_back(entry);
          else
            p.insert(std::lower_bound(p.begin(), p.end(), entry), entry);
        } else if (title) {
          if ((p.back() >> 1) == id)
            p.back() |= 1;
          else
            *std::lower_bound(p.begin(), p.end(), id << 1) |= 1;
        }
      });
    });
    return id;
  }

  void unlist(uint32_t t, uint32_t id) {
    Term& term = terms[t];
    auto& p = term.postings;
    auto it = std::lower_bound(p.begin(), p.end(), id << 1);
    if (it != p.end() && (*it >> 1) == id) p.erase(it);
    if (p.empty()) {
      // The word stays in the sorted list (which its text orders) until it is tidied.
      dict.erase(term.text, terms);
      std::vector<uint32_t>().swap(p);
      term.live = false;
      ++dead_terms;
    }
  }

  void remove_unit(uint32_t id) {
    if (id >= units.size() || !units[id].live) return;
    for (auto [t, title] : unit_terms(id, false)) unlist(t, id);
    units[id] = Unit{};
    free_units.push_back(id);
  }

  // Gives a unit a new record, touching only the lists of words that came or went (the
  // lists of common words are long, and most of an edited text's words stay).
  void reindex_unit(uint32_t id, const Value* record) {
    auto before = unit_terms(id, false);
    units[id].record = record;
    auto after = unit_terms(id, true);
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
      if (j == after.size() || (i < before.size() && before[i].first < after[j].first)) {
        unlist(before[i++].first, id);
      } else if (i == before.size() || after[j].first < before[i].first) {
        auto& p = terms[after[j].first].postings;
        const uint32_t entry = id << 1 | (after[j].second ? 1 : 0);
        p.insert(std::lower_bound(p.begin(), p.end(), entry), entry);
        ++j;
      } else {
        if (before[i].second != after[j].second) {
          auto& p = terms[after[j].first].postings;
          auto it = std::lower_bound(p.begin(), p.end(), id << 1);
          if (it != p.end() && (*it >> 1) == id) *it = id << 1 | (after[j].second ? 1 : 0);
        }
        ++i, ++j;
      }
    }
  }

  // Lists the words of the units a build made. The units are cut into contiguous parts,
  // each read on a thread of its own into lists of its own (against a small dictionary
  // of its own); the parts are then merged in order on this thread, so words become
  // terms in the order one thread reading unit by unit would meet them, and each list
  // is the parts' lists one after the other (a part's units follow the previous part's).
  void list_deferred(const std::vector<uint32_t>& ids) {
    // A word's list while a part is read: its postings vector is filled with zeros beyond
    // `end`, always at least one, so adding a unit or marking its title bit is the same
    // store without a branch.
    struct Filling {
      uint32_t* end = nullptr;
      uint32_t* cap = nullptr;
      uint32_t mark = 0;  // the number of the part's unit that last listed the word
    };
    struct Part {
      std::size_t begin = 0, end = 0;  // in ids
      std::vector<Term> words;         // the part's own terms, each with its postings
      std::vector<Filling> filling;    // beside them, by the same number
      Dictionary dict;
      std::exception_ptr failed;
    };
    const std::size_t threads =
        ids.size() < kParallelUnits
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    std::vector<Part> parts(threads);
    for (std::size_t i = 0; i < threads; ++i) {
      parts[i].begin = ids.size() * i / threads;
      parts[i].end = ids.size() * (i + 1) / threads;
    }
    auto new_word = [] [[gnu::noinline]] (Part & part, const Dictionary::Key& key) {
      const auto t = static_cast<uint32_t>(part.words.size());
      part.words.push_back(Term{std::string(key.word), std::vector<uint32_t>(4), true});
      auto& p = part.words.back().postings;
      part.filling.push_back(Filling{p.data(), p.data() + p.size(), 0});
      part.dict.insert(key, t);
      return t;
    };
    auto grow = [] [[gnu::noinline]] (Part & part, uint32_t t) {
      auto& p = part.words[t].postings;
      Filling& f = part.filling[t];
      const std::size_t used = static_cast<std::size_t>(f.end - p.data());
      p.resize(p.size() * 2);
      f.end = p.data() + used;
      f.cap = p.data() + p.size();
    };
    auto read = [&](Part& part) {
      try {
        uint32_t unit_no = 0;
        for (std::size_t k = part.begin; k < part.end; ++k) {
          ++unit_no;
          const uint32_t id = ids[k];
          const Unit& u = units[id];
          each_field(u, [&](Field f, std::string_view text, std::string_view) {
            const uint32_t title = title_class(u.kind, f) ? 1 : 0;
            const uint32_t entry = id << 1 | title;
            // The numbers by value: read through the closure, each would be loaded again
            // after every store to a list.
            for_each_folded(text, [&part, &new_word, &grow, entry, unit_no] [[gnu::always_inline]] (
                                      std::string_view w, uint64_t head) {
              const Dictionary::Key key = Dictionary::key_of(w, head);
              uint32_t t = part.dict.find(key, part.words);
              if (t == kNone) [[unlikely]]
                t = new_word(part, key);
              Filling& f = part.filling[t];
              // First time in this unit: the entry goes in the zero past the end; again:
              // its title bit joins the unit's entry, the last one.
              const uint32_t fresh = f.mark != unit_no ? 1 : 0;
              f.mark = unit_no;
              uint32_t* at = f.end - (1 - fresh);
              *at = (*at & (fresh - 1)) | entry;
              f.end += fresh;
              if (f.end == f.cap) [[unlikely]]
                grow(part, t);
            });
          });
        }
      } catch (...) {
        part.failed = std::current_exception();
      }
    };
    {
      std::vector<std::jthread> helpers;
      for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(read, std::ref(parts[i]));
      read(parts[0]);
    }
    for (Part& part : parts)
      if (part.failed) std::rethrow_exception(part.failed);
    for (Part& part : parts) {
      for (std::size_t t = 0; t < part.words.size(); ++t) {
        Term& word = part.words[t];
        auto& from = word.postings;
        from.resize(static_cast<std::size_t>(part.filling[t].end - from.data()));
        auto& p = terms[term_of(word.text, word_head(word.text))].postings;
        if (p.empty()) {
          p = std::move(from);
        } else if (p.back() < from.front()) {
          p.insert(p.end(), from.begin(), from.end());
        } else {
          // Units listed earlier than this part's (not so in a build, which numbers its
          // units in order): merge.
          const auto middle = static_cast<std::ptrdiff_t>(p.size());
          p.insert(p.end(), from.begin(), from.end());
          std::inplace_merge(p.begin(), p.begin() + middle, p.end());
        }
        std::vector<uint32_t>().swap(from);
      }
    }
  }

  // ---- Items ----

  void add_item(ProjectSlot& slot, uint32_t slot_id, Kind kind, const Value& record, Item& item) {
    item.record = record;
    item.units.clear();
    uint32_t head = add_unit(Unit{&item.record, slot_id, kNone, kind, true});
    if (kind != Kind::Checklist) {
      item.units.push_back(head);
      return;
    }
    const auto sections = item.record["sections"].items();
    std::size_t steps = 0;
    for (const Value& section : sections) steps += section["tasks"].size();
    item.units.reserve(1 + steps);
    item.units.push_back(head);
    for (const Value& section : sections) {
      for (const Value& step : section["tasks"].items()) {
        if (!step.is_object()) continue;
        item.units.push_back(add_unit(Unit{&step, slot_id, head, Kind::Step, true}));
      }
    }
    (void)slot;
  }

  // A changed checklist keeps its units: steps that are the same records are left as
  // they are (pointing now into the new checklist), a step edited keeps its unit and
  // changes only the words that changed. The old checklist stays held until the end, as
  // the units still pointing into it are read when they are re-indexed or removed.
  std::size_t reindex_checklist(uint32_t slot_id, const Value& record, Item& item) {
    const uint32_t head = item.units.front();
    std::size_t reindexed = 1;
    reindex_unit(head, &record);
    std::unordered_map<const void*, uint32_t> by_node;
    std::unordered_map<std::string, uint32_t> by_id;
    for (std::size_t k = 1; k < item.units.size(); ++k) {
      const Value& step = *units[item.units[k]].record;
      by_node.emplace(step.node(), item.units[k]);
      by_id.emplace(step["id"].as_string(), item.units[k]);
    }
    std::vector<uint32_t> kept{head};
    std::unordered_set<uint32_t> used;
    std::vector<const Value*> fresh;
    for (const Value& section : record["sections"].items()) {
      for (const Value& step : section["tasks"].items()) {
        if (!step.is_object()) continue;
        auto same = by_node.find(step.node());
        if (same != by_node.end() && used.insert(same->second).second) {
          units[same->second].record = &step;
          kept.push_back(same->second);
          continue;
        }
        fresh.push_back(&step);
      }
    }
    for (const Value* step : fresh) {
      auto edited = by_id.find((*step)["id"].as_string());
      ++reindexed;
      if (edited != by_id.end() && used.insert(edited->second).second) {
        reindex_unit(edited->second, step);
        kept.push_back(edited->second);
      } else {
        kept.push_back(add_unit(Unit{step, slot_id, head, Kind::Step, true}));
        used.insert(kept.back());
      }
    }
    for (std::size_t k = 1; k < item.units.size(); ++k) {
      if (!used.contains(item.units[k])) {
        remove_unit(item.units[k]);
        ++reindexed;
      }
    }
    item.units = std::move(kept);
    item.record = record;
    units[head].record = &item.record;
    return reindexed;
  }

  void remove_item(Item& item) {
    for (uint32_t u : item.units) remove_unit(u);
    item.units.clear();
    item.record = Value();
  }

  std::size_t sync_project(uint32_t slot_id, const Value& project) {
    std::size_t reindexed = 0;
    ProjectSlot& slot = slots[slot_id];
    // The project's name: its unit points into the project the slot holds, so it moves
    // to the new one even when the name stayed the same.
    const Value& name = project["name"];
    if (slot.name_unit == kNone || !(*units[slot.name_unit].record == name)) {
      if (slot.name_unit != kNone) remove_unit(slot.name_unit);
      slot.name_unit = add_unit(Unit{&name, slot_id, kNone, Kind::Project, true});
      ++reindexed;
    } else {
      units[slot.name_unit].record = &name;
    }
    slot.project = project;
    static constexpr std::pair<std::string_view, Kind> kLists[] = {{"checklists", Kind::Checklist},
                                                                   {"docs", Kind::Doc},
                                                                   {"diagrams", Kind::Diagram},
                                                                   {"files", Kind::File}};
    const uint64_t mark = ++sync_mark;
    std::string key;
    for (std::size_t l = 0; l < std::size(kLists); ++l) {
      const auto [list, kind] = kLists[l];
      const auto records = project[list].items();
      std::vector<Item*>& order = slot.order[l];
      order.resize(records.size(), nullptr);
      for (std::size_t i = 0; i < records.size(); ++i) {
        const Value& r = records[i];
        Item* const before = std::exchange(order[i], nullptr);
        if (!r.is_object()) continue;
        if (before && before->seen != mark && !before->units.empty() && before->record.same(r)) {
          before->seen = mark;
          order[i] = before;
          continue;
        }
        key.assign(1, list[0]);
        key += r["id"].is_string() ? r["id"].as_string() : r["target"].as_string();
        Item* met = &slot.items[key];
        if (met->seen == mark) {
          // A second record under the same key in this project: one of its own.
          key += "\x1f" + std::to_string(i);
          met = &slot.items[key];
        }
        met->seen = mark;
        order[i] = met;
        Item& item = *met;
        if (!item.units.empty() && item.record.same(r)) continue;
        if (kind == Kind::Checklist && !item.units.empty()) {
          reindexed += reindex_checklist(slot_id, r, item);
        } else {
          remove_item(item);
          add_item(slot, slot_id, kind, r, item);
          reindexed += item.units.size();
        }
      }
    }
    for (auto it = slot.items.begin(); it != slot.items.end();) {
      if (it->second.seen == mark) {
        ++it;
        continue;
      }
      reindexed += it->second.units.size();
      remove_item(it->second);
      it = slot.items.erase(it);
    }
    return reindexed;
  }

  void drop_slot(uint32_t slot_id) {
    ProjectSlot& slot = slots[slot_id];
    for (auto& [key, item] : slot.items) remove_item(item);
    if (slot.name_unit != kNone) remove_unit(slot.name_unit);
    slot_of.erase(slot.id);
    slots[slot_id] = ProjectSlot{};
    free_slots.push_back(slot_id);
  }

  void tidy_terms(bool force) {
    if (!force && pending.size() < 512 && dead_terms * 4 < sorted.size() + 64) return;
    std::vector<uint32_t> all;
    all.reserve(sorted.size() + pending.size());
    for (uint32_t t : sorted)
      if (terms[t].live) all.push_back(t);
    for (uint32_t t : pending)
      if (terms[t].live) all.push_back(t);
    std::sort(all.begin(), all.end(),
              [&](uint32_t a, uint32_t b) { return terms[a].text < terms[b].text; });
    sorted = std::move(all);
    pending.clear();
    // Dead terms are gone from the sorted list; their slots stay, without their text.
    for (Term& t : terms)
      if (!t.live) std::string().swap(t.text);
    dead_terms = 0;
  }

  // ---- Queries ----

  // The units holding a word that starts with (or is) `w`, with title bits or-ed.
  std::vector<uint32_t> postings_for(std::string_view w, bool prefix) const {
    if (!prefix) {
      const uint32_t t = dict.find(w, terms);
      return t == kNone ? std::vector<uint32_t>{} : terms[t].postings;
    }
    std::vector<const std::vector<uint32_t>*> lists;
    auto lo = std::lower_bound(sorted.begin(), sorted.end(), w,
                               [&](uint32_t t, std::string_view v) { return terms[t].text < v; });
    for (auto it = lo; it != sorted.end(); ++it) {
      const Term& t = terms[*it];
      if (!t.live) continue;
      if (!std::string_view(t.text).starts_with(w)) break;
      lists.push_back(&t.postings);
    }
    for (uint32_t id : pending) {
      const Term& t = terms[id];
      if (t.live && std::string_view(t.text).starts_with(w)) lists.push_back(&t.postings);
    }
    if (lists.empty()) return {};
    if (lists.size() == 1) return *lists[0];
    std::vector<uint32_t> all;
    for (auto* l : lists) all.insert(all.end(), l->begin(), l->end());
    std::sort(all.begin(), all.end());
    // Keep one entry per unit, its title bit set when any word had it.
    std::vector<uint32_t> out;
    for (uint32_t e : all) {
      if (!out.empty() && (out.back() >> 1) == (e >> 1))
        out.back() |= e;
      else
        out.push_back(e);
    }
    return out;
  }

  static std::vector<uint32_t> intersect(const std::vector<uint32_t>& a,
                                         const std::vector<uint32_t>& b) {
    std::vector<uint32_t> out;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      uint32_t ua = a[i] >> 1, ub = b[j] >> 1;
      if (ua < ub)
        ++i;
      else if (ub < ua)
        ++j;
      else {
        out.push_back(ua << 1 | (a[i] & b[j] & 1));
        ++i, ++j;
      }
    }
    return out;
  }

  const std::string& recency(uint32_t id) const {
    const Unit& u = units[id];
    const Unit& holder = u.kind == Kind::Step ? units[u.parent] : u;
    if (holder.kind == Kind::Project || holder.kind == Kind::File)
      return Value::null_ref().as_string();
    return (*holder.record)["updatedAt"].as_string();
  }

  Result describe(uint32_t id) const {
    const Unit& u = units[id];
    const ProjectSlot& slot = slots[u.project];
    Result r;
    r.project_id = slot.id;
    r.project_name = slot.project["name"].as_string();
    r.kind = kind_name(u.kind);
    const Unit& holder = u.kind == Kind::Step ? units[u.parent] : u;
    if (u.kind == Kind::Project) {
      r.item_id = slot.id;
      r.item_name = r.project_name;
    } else if (u.kind == Kind::File) {
      r.item_id = (*u.record)["id"].is_string() ? (*u.record)["id"].as_string()
                                                : (*u.record)["target"].as_string();
      r.item_name = (*u.record)["label"].as_string();
    } else {
      r.item_id = (*holder.record)["id"].as_string();
      r.item_name = (*holder.record)["name"].as_string();
    }
    if (u.kind == Kind::Step) {
      r.step_id = (*u.record)["id"].as_string();
      for (const Value& s : (*holder.record)["sections"].items()) {
        for (const Value& t : s["tasks"].items()) {
          if (t.same(*u.record)) r.section_id = s["id"].as_string();
        }
      }
    }
    r.updated_at = recency(id);
    return r;
  }

  struct Scored {
    Result result;
    int tier = 1;
    std::size_t closeness = 0;
  };

  // Reads a candidate's text: whether every clause matches, and how well.
  std::optional<Scored> verify(uint32_t id, const std::vector<Clause>& clauses) const {
    const Unit& u = units[id];
    struct FieldWords {
      Field field;
      std::string_view text;
      std::string_view sub;
      std::vector<Word> words;
      std::vector<std::pair<std::size_t, std::size_t>> hits;  // (clause, first word index)
    };
    std::vector<FieldWords> fields;
    each_field(u, [&](Field f, std::string_view text, std::string_view sub) {
      if (text.empty()) return;
      fields.push_back(FieldWords{f, text, sub, words_of(text), {}});
    });
    std::vector<bool> found(clauses.size(), false), in_title(clauses.size(), false);
    for (auto& fw : fields) {
      for (std::size_t c = 0; c < clauses.size(); ++c) {
        const Clause& cl = clauses[c];
        const std::size_t n = cl.words.size();
        for (std::size_t i = 0; i + n <= fw.words.size(); ++i) {
          bool ok = true;
          for (std::size_t k = 0; k < n && ok; ++k) {
            const bool prefix = k + 1 == n && cl.last_prefix;
            ok = word_matches(fw.words[i + k].folded, cl.words[k], prefix);
          }
          if (!ok) continue;
          fw.hits.emplace_back(c, i);
          found[c] = true;
          if (title_class(u.kind, fw.field)) in_title[c] = true;
        }
      }
    }
    for (bool f : found)
      if (!f) return std::nullopt;
    Scored s;
    s.tier = std::all_of(in_title.begin(), in_title.end(), [](bool b) { return b; }) ? 0 : 1;
    // Closeness: the fewest words between the clauses within one field.
    std::size_t total_words = 0;
    for (auto& cl : clauses) total_words += cl.words.size();
    s.closeness = std::numeric_limits<uint32_t>::max();
    std::size_t best_field = 0, best_count = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      auto& hits = fields[f].hits;
      std::vector<bool> has(clauses.size(), false);
      std::size_t count = 0;
      for (auto& h : hits)
        if (!has[h.first]) has[h.first] = true, ++count;
      const bool better = count > best_count || (count == best_count && count > 0 &&
                                                 title_class(u.kind, fields[f].field) &&
                                                 !title_class(u.kind, fields[best_field].field));
      if (better) best_field = f, best_count = count;
      if (count < clauses.size()) continue;
      // Smallest window holding every clause (hits are in word order per clause).
      std::vector<std::pair<std::size_t, std::size_t>> by_pos;
      for (auto& h : hits) by_pos.emplace_back(h.second, h.first);
      std::sort(by_pos.begin(), by_pos.end());
      std::vector<std::size_t> need(clauses.size(), 0);
      std::size_t covered = 0, lo = 0;
      for (std::size_t hi = 0; hi < by_pos.size(); ++hi) {
        if (need[by_pos[hi].second]++ == 0) ++covered;
        while (covered == clauses.size()) {
          const std::size_t end = by_pos[hi].first + clauses[by_pos[hi].second].words.size();
          const std::size_t span = end - by_pos[lo].first;
          const std::size_t gap = span > total_words ? span - total_words : 0;
          s.closeness = std::min(s.closeness, gap);
          if (--need[by_pos[lo].second] == 0) --covered;
          ++lo;
        }
      }
    }
    const FieldWords& fw = fields[best_field];
    s.result = describe(id);
    s.result.field = field_name(fw.field);
    if (u.kind == Kind::Checklist && !fw.sub.empty()) s.result.section_id = std::string(fw.sub);
    // The snippet: the field's text around its first hit.
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    std::size_t first_byte = 0;
    for (auto& [c, i] : fw.hits) {
      const std::size_t n = clauses[c].words.size();
      for (std::size_t k = 0; k < n; ++k)
        spans.emplace_back(fw.words[i + k].unit_start, fw.words[i + k].unit_end);
    }
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    for (auto& [c, i] : fw.hits) {
      if (fw.words[i].unit_start == spans.front().first) first_byte = fw.words[i].byte_start;
    }
    const uint32_t length = static_cast<uint32_t>(utf16::length(fw.text));
    uint32_t from = 0, to = length;
    if (length > kSnippetUnits) {
      from = spans.front().first > kSnippetLead ? spans.front().first - kSnippetLead : 0;
      // Start after a space when one is near, so the snippet opens on a whole word.
      for (const Word& w : fw.words) {
        if (w.unit_start >= from) {
          from = w.unit_start;
          break;
        }
      }
      to = std::min(length, from + kSnippetUnits);
      for (auto it = fw.words.rbegin(); it != fw.words.rend(); ++it) {
        if (it->unit_end <= to) {
          if (to < length && it->unit_end > from + kSnippetUnits / 2) to = it->unit_end;
          break;
        }
      }
    }
    std::string snippet = from > 0 ? "\u2026" : "";
    const uint32_t shift = from > 0 ? 1 : 0;
    snippet += slice_units(fw.text, from, to);
    if (to < length) snippet += "\u2026";
    s.result.snippet = std::move(snippet);
    for (auto [a, b] : spans) {
      if (a >= from && b <= to) s.result.ranges.emplace_back(a - from + shift, b - from + shift);
    }
    if (u.kind == Kind::Doc && fw.field == Field::Body)
      s.result.heading = heading_above(fw.text, first_byte);
    return s;
  }

  std::vector<Result> recent(std::size_t limit) const {
    std::vector<uint32_t> heads;
    for (uint32_t id = 0; id < units.size(); ++id) {
      const Unit& u = units[id];
      if (u.live && (u.kind == Kind::Checklist || u.kind == Kind::Doc || u.kind == Kind::Diagram))
        heads.push_back(id);
    }
    auto newer = [&](uint32_t a, uint32_t b) {
      const std::string &ra = recency(a), &rb = recency(b);
      if (ra != rb) return ra > rb;
      return order_key(a) < order_key(b);
    };
    const std::size_t n = std::min(limit, heads.size());
    std::partial_sort(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(n), heads.end(),
                      newer);
    std::vector<Result> out;
    for (std::size_t i = 0; i < n; ++i) {
      Result r = describe(heads[i]);
      r.field = "name";
      r.snippet = r.item_name;
      out.push_back(std::move(r));
    }
    return out;
  }

  // Ids first, then the name shown: two records under one id (a damaged file) still come
  // in the same order however the index got to them.
  std::tuple<std::string_view, std::string_view, std::string_view, std::string_view> order_key(
      uint32_t id) const {
    const Unit& u = units[id];
    const Unit& holder = u.kind == Kind::Step ? units[u.parent] : u;
    // Views of the records' own strings: a conditional mixing "" with a string would make
    // a temporary string, and the view would outlive it.
    std::string_view item, step;
    if (u.kind != Kind::Project) item = (*holder.record)["id"].as_string();
    if (u.kind == Kind::File && item.empty()) item = (*u.record)["target"].as_string();
    if (u.kind == Kind::Step) step = (*u.record)["id"].as_string();
    const std::string_view name = u.kind == Kind::File ? (*u.record)["label"].as_string()
                                                       : (*holder.record)["name"].as_string();
    return {slots[u.project].id, item, step, name};
  }
};

Index::Index() : s_(std::make_unique<State>()) {}
Index::~Index() = default;
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;

void Index::build(const json::Value& library) {
  s_ = std::make_unique<State>();
  std::vector<uint32_t> made;
  s_->deferred = &made;
  try {
    update(library);
  } catch (...) {
    s_ = std::make_unique<State>();
    throw;
  }
  s_->deferred = nullptr;
  s_->list_deferred(made);
  s_->tidy_terms(true);
}

std::size_t Index::update(const json::Value& library) {
  State& s = *s_;
  std::size_t reindexed = 0;
  const uint64_t mark = ++s.update_mark;
  const auto projects = library["projects"].items();
  s.project_order.resize(projects.size(), kNone);
  for (std::size_t i = 0; i < projects.size(); ++i) {
    const Value& p = projects[i];
    const uint32_t before = std::exchange(s.project_order[i], kNone);
    if (before != kNone && s.slots[before].seen != mark && s.slots[before].project.same(p)) {
      s.slots[before].seen = mark;
      s.project_order[i] = before;
      continue;
    }
    if (!p.is_object() || !p["id"].is_string()) continue;
    const std::string& id = p["id"].as_string();
    auto it = s.slot_of.find(id);
    uint32_t slot_id;
    if (it == s.slot_of.end()) {
      if (!s.free_slots.empty()) {
        slot_id = s.free_slots.back();
        s.free_slots.pop_back();
      } else {
        slot_id = static_cast<uint32_t>(s.slots.size());
        s.slots.emplace_back();
      }
      s.slots[slot_id].id = id;
      s.slots[slot_id].seen = mark;
      s.project_order[i] = slot_id;
      s.slot_of.emplace(id, slot_id);
    } else {
      slot_id = it->second;
      if (s.slots[slot_id].seen == mark) continue;  // a second project with that id
      s.slots[slot_id].seen = mark;
      s.project_order[i] = slot_id;
      if (s.slots[slot_id].project.same(p)) continue;
    }
    reindexed += s.sync_project(slot_id, p);
  }
  std::vector<uint32_t> gone;
  for (auto& [id, slot] : s.slot_of)
    if (s.slots[slot].seen != mark) gone.push_back(slot);
  for (uint32_t slot : gone) {
    reindexed += s.slots[slot].items.size() + 1;
    s.drop_slot(slot);
  }
  s.tidy_terms(!gone.empty());
  return reindexed;
}

std::vector<Result> Index::query(std::string_view text, const QueryOptions& options) const {
  const State& s = *s_;
  std::vector<Clause> clauses = parse_query(text);
  if (clauses.empty()) return s.recent(options.limit);
  // Candidates: units that hold every word of every clause.
  std::vector<std::vector<uint32_t>> lists;
  for (const Clause& c : clauses) {
    for (std::size_t k = 0; k < c.words.size(); ++k) {
      lists.push_back(s.postings_for(c.words[k], k + 1 == c.words.size() && c.last_prefix));
      if (lists.back().empty()) return {};
    }
  }
  std::sort(lists.begin(), lists.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
  std::vector<uint32_t> candidates = lists[0];
  for (std::size_t i = 1; i < lists.size() && !candidates.empty(); ++i)
    candidates = State::intersect(candidates, lists[i]);
  // When there are many, read again those likeliest to rank first.
  if (candidates.size() > kVerifyBudget) {
    struct C {
      uint32_t entry;
      const std::string* recency;
    };
    std::vector<C> cs;
    cs.reserve(candidates.size());
    for (uint32_t e : candidates) cs.push_back(C{e, &s.recency(e >> 1)});
    auto better = [](const C& a, const C& b) {
      if ((a.entry & 1) != (b.entry & 1)) return (a.entry & 1) > (b.entry & 1);
      return *a.recency > *b.recency;
    };
    std::nth_element(cs.begin(), cs.begin() + kVerifyBudget, cs.end(), better);
    candidates.clear();
    for (std::size_t i = 0; i < kVerifyBudget; ++i) candidates.push_back(cs[i].entry);
  }
  std::vector<State::Scored> accepted;
  for (uint32_t e : candidates) {
    if (auto sc = s.verify(e >> 1, clauses)) accepted.push_back(std::move(*sc));
  }
  auto key = [](const State::Scored& a) { return std::tuple(a.tier, a.closeness); };
  std::sort(accepted.begin(), accepted.end(), [&](const State::Scored& a, const State::Scored& b) {
    if (key(a) != key(b)) return key(a) < key(b);
    if (a.result.updated_at != b.result.updated_at)
      return a.result.updated_at > b.result.updated_at;
    // Ids, then what is shown: records under one id still come in one order.
    return std::tie(a.result.project_id, a.result.kind, a.result.item_id, a.result.step_id,
                    a.result.field, a.result.snippet, a.result.ranges) <
           std::tie(b.result.project_id, b.result.kind, b.result.item_id, b.result.step_id,
                    b.result.field, b.result.snippet, b.result.ranges);
  });
  std::vector<Result> out;
  for (std::size_t i = 0; i < accepted.size() && i < options.limit; ++i)
    out.push_back(std::move(accepted[i].result));
  return out;
}

std::size_t Index::memory_bytes() const {
  const State& s = *s_;
  std::size_t bytes = sizeof(State) + s.units.capacity() * sizeof(Unit) +
                      s.terms.capacity() * sizeof(Term) +
                      (s.sorted.capacity() + s.pending.capacity() + s.free_units.capacity() +
                       s.project_order.capacity()) *
                          4;
  for (const Term& t : s.terms) bytes += t.postings.capacity() * 4 + t.text.capacity();
  // The dictionary: each entry's node, its copy of the word and the bucket array.
  bytes += s.dict.memory_bytes();
  for (const ProjectSlot& slot : s.slots) {
    bytes += sizeof(ProjectSlot) + slot.items.bucket_count() * sizeof(void*);
    for (const auto& order : slot.order) bytes += order.capacity() * sizeof(Item*);
    for (const auto& [key, item] : slot.items)
      bytes += 64 + key.capacity() + sizeof(Item) + item.units.capacity() * 4;
  }
  return bytes;
}

std::vector<std::string> Index::words() const {
  std::vector<std::string> out;
  s_->dict.each_term([&](uint32_t t) { out.push_back(s_->terms[t].text); });
  std::sort(out.begin(), out.end());
  return out;
}

json::Value to_json(const Result& r) {
  json::ArrayBuilder ranges(r.ranges.size());
  for (auto [a, b] : r.ranges) {
    json::ArrayBuilder pair(2);
    pair.add(Value(a)).add(Value(b));
    ranges.add(std::move(pair).build());
  }
  json::ObjectBuilder o(7);
  o.add("projectId", r.project_id).add("kind", r.kind).add("itemId", r.item_id);
  if (!r.step_id.empty()) o.add("stepId", r.step_id);
  o.add("field", r.field).add("snippet", r.snippet).add("ranges", std::move(ranges).build());
  return std::move(o).build();
}

json::Value to_full_json(const Result& r) {
  Value v = to_json(r);
  v = v.with("projectName", r.project_name).with("itemName", r.item_name);
  if (!r.section_id.empty()) v = v.with("sectionId", r.section_id);
  if (!r.heading.empty()) v = v.with("heading", r.heading);
  if (!r.updated_at.empty()) v = v.with("updatedAt", r.updated_at);
  return v;
}

}  // namespace vandrel::search
