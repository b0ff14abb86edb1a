#include "gameplay/store/search_index.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "gameplay/store/search_tokenizer.h"

namespace keldra {
namespace {

// Contentless with detail=none: the index holds which rows have an n-gram and
// nothing more, the smallest form; the LIKE test does the rest. One column of
// the seven searched texts, headed by their lengths (search_tokenizer.h), so
// that the tokenizer gives each of an event's n-grams once. Bigrams and
// trigrams share the table (a query token is one or the other): one pass of
// the tokenizer and one segment per batch serve both.
// New events reach the index after their ingestion, in batches on the
// tracker thread: a trigger per row would write a segment per event (a
// statement that opens a statement journal, as a trigger's does, writes the
// index's pending terms out), and even in bulk the trigrams cost more than
// storing the rows, which should not hold up capture. Deletes and changes are
// rare and go through triggers.
std::string searched_text(const std::string& row) {
  std::string lengths, texts;
  for (const char* column : {"title", "summary", "event_type", "item", "location", "details_json",
                             "raw_sanitized"}) {
    const std::string_view c = column;
    const std::string name = row + column;
    const std::string text = c == "item" || c == "location" ? "COALESCE(" + name + ", '')" : name;
    lengths += (lengths.empty() ? "" : " || ',' || ") + ("octet_length(" + text + ")");
    texts += " || " + text;
  }
  return lengths + " || ':'" + texts;
}

const std::string kCreateIndex = R"sql(
CREATE TABLE IF NOT EXISTS game_events_search_state (
  key TEXT PRIMARY KEY,
  value INTEGER NOT NULL
);
CREATE VIRTUAL TABLE IF NOT EXISTS game_events_search USING fts5(
  text, content='', contentless_delete=1, detail=none, tokenize=')sql" +
                                 std::string(kSearchTokenizerName) + R"sql(');
CREATE TRIGGER IF NOT EXISTS game_events_search_delete AFTER DELETE ON game_events BEGIN
  DELETE FROM game_events_search WHERE rowid = old.id;
END;
CREATE TRIGGER IF NOT EXISTS game_events_search_update
AFTER UPDATE OF id, title, summary, event_type, item, location, details_json, raw_sanitized
ON game_events BEGIN
  DELETE FROM game_events_search WHERE rowid = old.id;
  INSERT INTO game_events_search (rowid, text) SELECT new.id, )sql" +
                                 searched_text("new.") + R"sql(
  WHERE new.id < (SELECT value FROM game_events_search_state WHERE key = 'next_id');
END;
)sql";

// An index of an earlier layout (seven columns of SQLite's own trigrams, then
// one column of trigrams alone, then of bigrams and trigrams under the
// tokenizer's first name) is dropped and filled anew.
constexpr const char* kDropIndex =
    "DROP TRIGGER IF EXISTS game_events_search_delete; "
    "DROP TRIGGER IF EXISTS game_events_search_update; "
    "DROP TABLE IF EXISTS game_events_search; DROP TABLE IF EXISTS game_events_search_state;";

// Events from this id on are not in the index yet: new ones, until their
// ingestion (or the tracker) adds them.
constexpr const char* kNextIdKey = "next_id";
// Events with a smaller id than this are not in the index yet: those of a
// database from before it, which the tracker fills in.
constexpr const char* kFillBelowKey = "fill_below";
// Of those, the ones from this id on (from the first when missing): they are
// filled in oldest first, as the index takes a batch's rows in ascending
// order (a lower id writes the terms before it out as a segment of their own).
constexpr const char* kFillFromKey = "fill_from";
// The layout of the index; missing in the first one.
constexpr const char* kLayoutKey = "layout";
constexpr std::int64_t kLayout = 4;

// One event at a time, each a statement of one row: a statement of several
// rows opens a statement journal, which writes the index's pending terms out
// as a segment of their own.
const std::string kIndexedText = "SELECT id, " + searched_text("") + " FROM game_events ";
constexpr const char* kIndexRow =
    "INSERT OR REPLACE INTO game_events_search (rowid, text) VALUES (?1, ?2)";

Result<bool> index_exists(Connection& db) {
  auto stmt = db.prepare(
      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'game_events_search'");
  TRY(stmt);
  return stmt->step();
}

Result<std::optional<std::int64_t>> setting(Connection& db, const char* key) {
  auto stmt = db.prepare("SELECT value FROM game_events_search_state WHERE key = ?1");
  TRY(stmt);
  stmt->bind(1, key);
  auto row = stmt->step();
  TRY(row);
  if (!*row) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(stmt->int64(0));
}

// The index and its state, of this layout.
Result<bool> index_current(Connection& db) {
  auto stmt = db.prepare(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
      "AND name IN ('game_events_search', 'game_events_search_state')");
  TRY(stmt);
  TRY(stmt->step());
  if (stmt->int64(0) != 2) return false;
  auto layout = setting(db, kLayoutKey);
  TRY(layout);
  return *layout == kLayout;
}

}  // namespace

Status ensure_search_index(Connection& db) {
  auto current = index_current(db);
  TRY(current);
  if (*current) return {};
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return begun;
  RollbackGuard guard(db);
  current = index_current(db);  // another connection may have been first
  TRY(current);
  if (*current) return db.exec("COMMIT");
  if (auto dropped = db.exec(kDropIndex); !dropped) return dropped;
  if (auto made = db.exec(kCreateIndex.c_str()); !made) return made;
  // The index keeps the terms of a whole batch in memory (16 MB at most)
  // and writes them out as one segment: with the default 1 MB a batch made
  // several small segments, and merging them cost about as much as the
  // trigrams themselves.
  if (auto sized = db.exec("INSERT INTO game_events_search (game_events_search, rank) "
                           "VALUES ('hashsize', 16777216)");
      !sized)
    return sized;
  auto note = db.prepare(
      "INSERT INTO game_events_search_state (key, value) "
      "SELECT ?1, COALESCE(MAX(id), 0) + 1 FROM game_events "
      "UNION ALL SELECT ?2, MAX(id) + 1 FROM game_events HAVING MAX(id) IS NOT NULL "
      "UNION ALL SELECT ?3, ?4");
  TRY(note);
  note->bind(1, kNextIdKey).bind(2, kFillBelowKey).bind(3, kLayoutKey).bind(4, kLayout);
  if (auto noted = note->run(); !noted) return noted;
  return db.exec("COMMIT");
}

namespace {

// What is left of a batch.
class BatchWork {
 public:
  explicit BatchWork(const SearchIndexBatch& batch)
      : batch_(batch), deadline_(batch.now() + batch.work) {}
  // Asked before each event; the first always goes in.
  bool spent() const {
    return done_ > 0 && (done_ >= batch_.events || batch_.now() >= deadline_);
  }
  void add() { ++done_; }

 private:
  const SearchIndexBatch& batch_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint32_t done_ = 0;
};

// The events that `rows` (id, indexed text) gives, until they run out or the
// batch is spent.
struct Indexed {
  std::optional<std::int64_t> last;       // the last one added
  std::optional<std::int64_t> left_out;   // the first one left for a later batch
};

Result<Indexed> index_rows(Connection& db, Statement& rows, BatchWork& work) {
  auto insert = db.prepare(kIndexRow);
  TRY(insert);
  Indexed indexed;
  for (;;) {
    auto row = rows.step();
    TRY(row);
    if (!*row) return indexed;
    if (work.spent()) {
      indexed.left_out = rows.int64(0);
      return indexed;
    }
    insert->bind(1, rows.int64(0)).bind(2, rows.text(1));
    TRY(insert->run());
    TRY(insert->reset());
    indexed.last = rows.int64(0);
    work.add();
  }
}

// The events from the next id on, oldest first; true while more remain.
Result<bool> index_new_events(Connection& db, BatchWork& work) {
  auto next = setting(db, kNextIdKey);
  TRY(next);
  if (!*next) return false;
  auto rows = db.prepare(kIndexedText + "WHERE id >= ?1 ORDER BY id");
  TRY(rows);
  rows->bind(1, **next);
  auto indexed = index_rows(db, *rows, work);
  TRY(indexed);
  if (!indexed->last) return indexed->left_out.has_value();
  auto move = db.prepare("UPDATE game_events_search_state SET value = ?2 WHERE key = ?1");
  TRY(move);
  move->bind(1, kNextIdKey).bind(2, indexed->left_out ? *indexed->left_out : *indexed->last + 1);
  TRY(move->run());
  return indexed->left_out.has_value();
}

// The events of a database from before the index, below `below`, oldest
// first; true while more remain.
Result<bool> index_older_events(Connection& db, std::int64_t below, BatchWork& work) {
  auto from = setting(db, kFillFromKey);
  TRY(from);
  auto rows = db.prepare(kIndexedText + "WHERE id >= ?1 AND id < ?2 ORDER BY id");
  TRY(rows);
  rows->bind(1, from->value_or(INT64_MIN)).bind(2, below);
  auto indexed = index_rows(db, *rows, work);
  TRY(indexed);
  if (!indexed->last && indexed->left_out) return true;  // the newer ones took the batch
  if (indexed->left_out) {
    auto move = db.prepare(
        "INSERT OR REPLACE INTO game_events_search_state (key, value) VALUES (?1, ?2)");
    TRY(move);
    move->bind(1, kFillFromKey).bind(2, *indexed->left_out);
    TRY(move->run());
    return true;
  }
  auto done = db.prepare("DELETE FROM game_events_search_state WHERE key IN (?1, ?2)");
  TRY(done);
  done->bind(1, kFillFromKey).bind(2, kFillBelowKey);
  TRY(done->run());
  return false;
}

}  // namespace

Result<std::optional<SearchIndexReach>> search_index_reach(Connection& db) {
  using Reach = std::optional<SearchIndexReach>;
  if (auto exists = index_exists(db); !exists || !*exists) return Reach();
  auto next = setting(db, kNextIdKey);
  TRY(next);
  if (!*next) return Reach();
  auto below = setting(db, kFillBelowKey);
  TRY(below);
  auto from = setting(db, kFillFromKey);
  TRY(from);
  // the range starts at the first event until the first batch moves it on
  auto state = db.prepare(
      "SELECT EXISTS (SELECT 1 FROM game_events WHERE id >= ?1), "
      "COALESCE(?2, (SELECT MIN(id) FROM game_events), ?3)");
  TRY(state);
  state->bind(1, **next);
  if (*from) state->bind(2, **from);
  if (*below) state->bind(3, **below);
  auto row = state->step();
  TRY(row);
  SearchIndexReach reach;
  if (*below) reach.unfilled = EventIdRange{state->int64(1), **below};
  if (state->int64(0)) reach.newer_from = **next;
  return Reach(reach);
}

Result<bool> fill_search_index(Connection& db, const SearchIndexBatch& batch) {
  // Most passes find nothing to add: they take no write lock.
  auto reach = search_index_reach(db);
  TRY(reach);
  if (!*reach || (*reach)->complete()) return false;
  // A batch writes and merges several MB of index pages; as for ingestion,
  // the cache takes memory only as pages are used.
  TRY(db.exec("PRAGMA cache_size=-65536"));
  TRY(db.exec("BEGIN IMMEDIATE"));
  RollbackGuard guard(db);
  BatchWork work(batch);  // from when the lock is ours
  auto newer = index_new_events(db, work);
  TRY(newer);
  auto below = setting(db, kFillBelowKey);
  TRY(below);
  bool more = *newer || below->has_value();
  if (!*newer && *below) {  // the older ones wait for the newer
    auto older = index_older_events(db, **below, work);
    TRY(older);
    more = *older;
  }
  TRY(db.exec("COMMIT"));
  return more;
}

std::optional<SearchIndexQuery> search_index_query(std::string_view text) {
  const std::size_t nul = text.find('\0');
  text = text.substr(0, nul);  // LIKE reads no further
  std::set<std::string_view> ngrams;  // each once
  std::size_t run_start = 0;
  bool one_for_one = nul == std::string_view::npos;
  for (std::size_t end = 0; end <= text.size(); ++end) {
    if (end < text.size() && text[end] != '%' && text[end] != '_') continue;
    std::vector<std::size_t> starts;  // of each character in the run
    for (std::size_t i = run_start; i < end;) {
      starts.push_back(i);
      if (read_like_character(text, i) == 0xFFFD) one_for_one = false;
    }
    starts.push_back(end);
    // a run of two is its bigram; a longer one its trigrams, which hold its bigrams
    const std::size_t n = starts.size() == 3 ? 2 : 3;
    for (std::size_t i = 0; i + n < starts.size(); ++i)
      ngrams.insert(text.substr(starts[i], starts[i + n] - starts[i]));
    run_start = end + 1;
  }
  if (ngrams.empty()) return std::nullopt;
  SearchIndexQuery query;
  for (std::string_view t : ngrams) {
    if (!query.match.empty()) query.match += " AND ";
    query.match += '"';
    for (char c : t) query.match += c == '"' ? std::string("\"\"") : std::string(1, c);
    query.match += '"';
  }
  query.exact = one_for_one && ngrams.size() == 1 && *ngrams.begin() == text;
  return query;
}

}  // namespace keldra
