/*
 * Wraps SQLite connection and statement handles. Connection owns the database handle, closing it
 * on destruction or move-assignment, and prepares Statements that keep the same database pointer
 * for their error text. Bind calls chain and record only the first failing code; step returns that
 * error before running anything. reset clears the bindings and the recorded error so the statement
 * can be reused.
 */
#include "gameplay/store/sqlite.h"

namespace keldra {

Connection::~Connection() {
  if (db_) sqlite3_close_v2(db_);
}

// Self-move is skipped, otherwise the handle would be closed and then kept.
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

Status Connection::exec(const char* sql) {
  char* message = nullptr;
  // SQLite's own message is preferred, falling back to the connection's last error; it is freed
  // either way.
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : error_text();
    sqlite3_free(message);
    return Error{std::move(text)};
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    return Error{error_text()};
  return Statement(stmt, db_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  bind_result(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  bind_result(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed string need not outlive the bind.
  bind_result(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, const std::optional<double>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
  return value ? bind(index, std::string_view(*value)) : bind_null(index);
}

Statement& Statement::bind_null(int index) {
  bind_result(sqlite3_bind_null(stmt_, index));
  return *this;
}

// Later results never overwrite a recorded failure, so step reports the earliest bind that failed.
void Statement::bind_result(int rc) {
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
}

Result<bool> Statement::step() {
  if (bind_error_ != SQLITE_OK) return Error{sqlite3_errstr(bind_error_)};
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Error{sqlite3_errmsg(db_)};
}

Status Statement::run() {
  // Rows are discarded; the first failing step ends the loop with its error through TRY.
  for (;;) {
    auto row = step();
    TRY(row);
    if (!*row) return {};
  }
}

Status Statement::reset() {
  sqlite3_reset(stmt_);
  // Bindings are cleared too, so parameters left unbound on reuse read as NULL.
  sqlite3_clear_bindings(stmt_);
  bind_error_ = SQLITE_OK;
  return {};
}

std::string Statement::text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // Text is read before its byte count so the length matches the converted UTF-8; a NULL column
  // gives an empty string.
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
}

std::optional<std::string> Statement::optional_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::optional<double> Statement::optional_real(int col) const {
  if (is_null(col)) return std::nullopt;
  return real(col);
}

std::optional<std::int64_t> Statement::optional_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return int64(col);
}

}  // namespace keldra
