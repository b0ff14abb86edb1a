#pragma once
// Test fixture: a gameplay database in a fresh temporary folder, made by
// open_connection + run_schema (make_store) and filled with plain SQL. It keeps a copy of
// every row it wrote, so tests can compute what the queries should answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/capture/classifier.h"
#include "gameplay/capture/gameplay_state.h"
#include "gameplay/capture/ingest_test_util.h"

namespace keldra::testing {

struct FixtureSession {
  std::int64_t id = 0;
  std::string channel = "LIVE";
  std::optional<std::string> build;
  std::string started_at;
  std::optional<std::string> ended_at;
  std::int64_t event_count = 0;
  std::string source_name = "Game.log";
  std::int64_t imported = 0;
};

// An open LIVE session without events.
inline FixtureSession session_at(std::int64_t id, std::string started_at,
                                 std::optional<std::string> build = std::nullopt) {
  FixtureSession s;
  s.id = id;
  s.started_at = std::move(started_at);
  s.build = std::move(build);
  return s;
}

// One stored event: the classifier's fields with the row's ids.
struct FixtureEvent : ParsedEvent {
  FixtureEvent() {
    severity = "Notice";
    category = "Other";
    event_type = title = summary = "Noise";
    details_json = "{}";
    raw_sanitized = "raw";
  }
  std::int64_t id = 0;  // given by the database
  std::int64_t session_id = 1;
};

class HistoryFixture {
 public:
  HistoryFixture() : store_(make_store(dir_.path())), db_(open()), tracker(store_.tracker) {}

  std::filesystem::path db_path() const { return store_.db_path; }
  GameplayState state() const { return store_; }
  Connection& db() { return db_; }

  void exec(const std::string& sql) {
    auto st = db_.exec(sql.c_str());
    ASSERT_OK(st) << "\n" << sql;
  }

  const FixtureSession& add_session(FixtureSession s) {
    auto stmt = db_.prepare(
        "INSERT INTO game_sessions (id, source_key, source_path, source_name, channel, build, "
        "started_at, ended_at, imported, event_count, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?7)");
    EXPECT_OK(stmt);
    stmt->bind(1, s.id).bind(2, "key:" + std::to_string(s.id)).bind(3, "/logs/" + s.source_name);
    stmt->bind(4, s.source_name).bind(5, s.channel).bind(6, s.build).bind(7, s.started_at);
    stmt->bind(8, s.ended_at).bind(9, s.imported).bind(10, s.event_count);
    auto st = stmt->run();
    EXPECT_OK(st);
    sessions.push_back(std::move(s));
    return sessions.back();
  }

  // Inserts the event and keeps it with its new id.
  const FixtureEvent& add_event(FixtureEvent e) {
    auto stmt = db_.prepare(
        "INSERT INTO game_events (session_id, occurred_at, severity, category, event_type, title, "
        "summary, details_json, raw_sanitized, amount, quantity, location, item, mission_id, "
        "objective_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    EXPECT_OK(stmt);
    stmt->bind(1, e.session_id).bind(2, e.occurred_at).bind(3, e.severity).bind(4, e.category);
    stmt->bind(5, e.event_type).bind(6, e.title).bind(7, e.summary).bind(8, e.details_json);
    stmt->bind(9, e.raw_sanitized).bind(10, e.amount).bind(11, e.quantity).bind(12, e.location);
    stmt->bind(13, e.item).bind(14, e.mission_id).bind(15, e.objective_id);
    auto st = stmt->run();
    EXPECT_OK(st);
    e.id = sqlite3_last_insert_rowid(db_.get());
    events.push_back(std::move(e));
    return events.back();
  }

  std::vector<FixtureSession> sessions;
  std::vector<FixtureEvent> events;

 private:
  Connection open() {
    auto db = open_connection(store_.db_path);
    EXPECT_OK(db);
    return std::move(db.value());
  }

  TempDir dir_;
  GameplayState store_;
  Connection db_;

 public:
  TrackerHandle tracker;
};

}  // namespace keldra::testing
