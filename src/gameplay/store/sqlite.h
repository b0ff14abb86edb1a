#pragma once
// Thin RAII handles over the SQLite C API. Errors carry the library's own text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "base/result.h"

namespace keldra {

class Statement;

class Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection();
  Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return db_; }
  // Runs one or more statements that give no rows.
  Status exec(const char* sql);
  Result<Statement> prepare(std::string_view sql);
  std::string error_text() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
};

class Statement {
 public:
  Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(other.stmt_), db_(other.db_) { other.stmt_ = nullptr; }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Positional parameters start at 1.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const std::optional<double>& value);
  Statement& bind(int index, const std::optional<std::string>& value);
  Statement& bind_null(int index);

  // true: a row is ready; false: done. An error gives the library's text.
  Result<bool> step();
  // Runs to completion, ignoring rows.
  Status run();
  Status reset();

  // Number of placeholders in the statement (the largest index used).
  int parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }
  const char* column_name(int col) const { return sqlite3_column_name(stmt_, col); }

  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  int type(int col) const { return sqlite3_column_type(stmt_, col); }
  std::int64_t int64(int col) const { return sqlite3_column_int64(stmt_, col); }
  double real(int col) const { return sqlite3_column_double(stmt_, col); }
  std::string text(int col) const;
  std::optional<std::string> optional_text(int col) const;
  std::optional<double> optional_real(int col) const;
  std::optional<std::int64_t> optional_int64(int col) const;

 private:
  void bind_result(int rc);
  sqlite3_stmt* stmt_;
  sqlite3* db_;
  int bind_error_ = SQLITE_OK;
};

// Rolls back the connection's open transaction unless it was committed.
// Declared before the statements of the transaction, so they are finalized
// first.
class RollbackGuard {
 public:
  explicit RollbackGuard(Connection& db) : db_(db) {}
  ~RollbackGuard() {
    if (!sqlite3_get_autocommit(db_.get())) (void)db_.exec("ROLLBACK");
  }
  RollbackGuard(const RollbackGuard&) = delete;
  RollbackGuard& operator=(const RollbackGuard&) = delete;

 private:
  Connection& db_;
};

}  // namespace keldra
