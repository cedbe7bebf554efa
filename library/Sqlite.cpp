#include "library/Sqlite.h"

#include <QFile>
#include <sqlite3.h>

namespace sqlite {
namespace {

// Another process holding the file (a second reader on other settings, a
// backup tool) is waited for this long before a write gives up.
constexpr int kBusyTimeoutMs = 2000;

// The connection's message is preferred over the generic text for the code; masking with 0xFF
// keeps only the primary result code in TError.
[[noreturn]] void Fail(sqlite3* db, int code)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw TError(code & 0xFF, message ? message : "sqlite error");
}

void Check(sqlite3* db, int code)
{
    if (code != SQLITE_OK) {
        Fail(db, code);
    }
}

} // namespace

TError::TError(int code, const std::string& message)
    : std::runtime_error(message)
    , FCode(code)
{
}

bool TError::Damaged() const
{
    return FCode == SQLITE_CORRUPT || FCode == SQLITE_NOTADB;
}

TDatabase::TDatabase(const QString& fileName, bool readOnly)
{
    // NOMUTEX opens the connection in multi-thread mode: it must not be used by two threads at
    // once.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                      | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &FDb, flags, nullptr);
    if (code != SQLITE_OK) {
        // The message is copied out before closing, because sqlite3_open_v2 can hand back a handle
        // even when it fails, and that handle must still be closed.
        const TError error(code, FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(code));
        sqlite3_close(FDb);
        FDb = nullptr;
        throw error;
    }
    // With extended codes off, results stay primary codes, which Damaged compares against.
    sqlite3_extended_result_codes(FDb, 0);
    sqlite3_busy_timeout(FDb, kBusyTimeoutMs);
}

TDatabase::~TDatabase()
{
    sqlite3_close_v2(FDb);
}

void TDatabase::Exec(const char* sql)
{
    Check(FDb, sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr));
}

bool TDatabase::TryExec(const char* sql) noexcept
{
    return sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

TStatement TDatabase::Prepare(const char* sql)
{
    return TStatement(*this, sql);
}

qint64 TDatabase::LastInsertId() const
{
    return sqlite3_last_insert_rowid(FDb);
}

int TDatabase::Changes() const
{
    return sqlite3_changes(FDb);
}

TStatement::TStatement(TDatabase& db, const char* sql)
    : FDb(db.Handle())
{
    // The length -1 reads the SQL up to its terminating zero; only its first statement is
    // prepared.
    Check(FDb, sqlite3_prepare_v2(FDb, sql, -1, &FStmt, nullptr));
}

TStatement::~TStatement()
{
    sqlite3_finalize(FStmt);
}

TStatement::TStatement(TStatement&& other) noexcept
    : FDb(other.FDb)
    , FStmt(other.FStmt)
{
    // The moved-from object keeps FDb but a null FStmt, and finalizing a null statement does
    // nothing.
    other.FStmt = nullptr;
}

TStatement& TStatement::Bind(int index, qint64 value)
{
    Check(FDb, sqlite3_bind_int64(FStmt, index, value));
    return *this;
}

TStatement& TStatement::Bind(int index, double value)
{
    Check(FDb, sqlite3_bind_double(FStmt, index, value));
    return *this;
}

TStatement& TStatement::Bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is destroyed when Bind returns.
    Check(FDb, sqlite3_bind_text(FStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

TStatement& TStatement::Bind(int index, const QByteArray& value)
{
    Check(FDb, sqlite3_bind_blob(FStmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT));
    return *this;
}

TStatement& TStatement::BindNull(int index)
{
    Check(FDb, sqlite3_bind_null(FStmt, index));
    return *this;
}

bool TStatement::Step()
{
    const int code = sqlite3_step(FStmt);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // The failed statement is reset before the throw, so it holds nothing open and can be stepped
    // again.
    sqlite3_reset(FStmt);
    Fail(FDb, code);
}

void TStatement::Run()
{
    // A statement that does return rows is stepped through all of them and the rows dropped.
    while (Step()) {
    }
}

void TStatement::Reset()
{
    sqlite3_reset(FStmt);
    // An unbound parameter is NULL, so no value from a previous use reaches the next run.
    sqlite3_clear_bindings(FStmt);
}

bool TStatement::IsNull(int column) const
{
    return sqlite3_column_type(FStmt, column) == SQLITE_NULL;
}

qint64 TStatement::Int64(int column) const
{
    return sqlite3_column_int64(FStmt, column);
}

double TStatement::Double(int column) const
{
    return sqlite3_column_double(FStmt, column);
}

QString TStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
    // The byte count is taken after sqlite3_column_text, which it must follow; a NULL column gives
    // a null QString.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(FStmt, column)) : QString();
}

QByteArray TStatement::Blob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(FStmt, column));
    return data ? QByteArray(data, sqlite3_column_bytes(FStmt, column)) : QByteArray();
}

TStatementCache::TUse::~TUse()
{
    if (FStatement) {
        FStatement->Reset();
    }
}

TStatementCache::TUse TStatementCache::Get(const char* sql)
{
    // Keyed by pointer, not text: equal strings at two addresses get two statements, hence the
    // rule of literals.
    std::unique_ptr<TStatement>& statement = FStatements[sql];
    if (!statement) {
        statement = std::make_unique<TStatement>(FDb, sql);
    }
    return TUse(*statement);
}

TTransaction::TTransaction(TDatabase& db)
    : FDb(db)
{
    // IMMEDIATE takes the write lock at once, so a busy file fails here, after the busy timeout,
    // rather than at the first write.
    FDb.Exec("BEGIN IMMEDIATE");
}

TTransaction::~TTransaction()
{
    if (FOpen) {
        // FOpen is still true after a COMMIT that threw, so that case rolls back too; TryExec
        // because a destructor must not throw.
        FDb.TryExec("ROLLBACK");
    }
}

TUnflushedCommits::TUnflushedCommits(TDatabase& db)
    : FDb(db)
{
    FDb.TryExec("PRAGMA synchronous = NORMAL");
}

TUnflushedCommits::~TUnflushedCommits()
{
    FDb.TryExec("PRAGMA synchronous = FULL");
}

void TTransaction::Commit()
{
    FDb.Exec("COMMIT");
    FOpen = false;
}

void Copy(TDatabase& from, TDatabase& to)
{
    sqlite3_backup* backup = sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main");
    if (!backup) {
        Fail(to.Handle(), sqlite3_errcode(to.Handle()));
    }
    // -1 copies every page in one step; its result is left to sqlite3_backup_finish, which reports
    // the backup's error.
    sqlite3_backup_step(backup, -1);
    Check(to.Handle(), sqlite3_backup_finish(backup));
}

} // namespace sqlite
