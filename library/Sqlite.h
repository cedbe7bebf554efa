#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// A failed call, with SQLite's primary result code, so that a caller can
// tell a damaged file from a full disk.
class TError : public std::runtime_error {
public:
    TError(int code, const std::string& message);
    int Code() const { return FCode; }
    // The file is not a database, or its pages do not hold together.
    bool Damaged() const;

private:
    int FCode;
};

class TStatement;

// One connection; closed with the object.
class TDatabase {
public:
    // Opens or creates the file; ":memory:" for a database that lives only
    // in this process. Throws TError.
    explicit TDatabase(const QString& fileName, bool readOnly = false);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Runs statements that take no values and return no rows.
    void Exec(const char* sql);
    // Exec for where nothing may be thrown; whether it succeeded.
    bool TryExec(const char* sql) noexcept;
    TStatement Prepare(const char* sql);
    qint64 LastInsertId() const;
    int Changes() const;
    sqlite3* Handle() const { return FDb; }

private:
    sqlite3* FDb = nullptr;
};

// A prepared statement, stepped row by row; values are bound by position
// from 1.
class TStatement {
public:
    TStatement(TDatabase& db, const char* sql);
    ~TStatement();
    TStatement(TStatement&& other) noexcept;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    TStatement& operator=(TStatement&&) = delete;

    TStatement& Bind(int index, qint64 value);
    TStatement& Bind(int index, int value) { return Bind(index, qint64(value)); }
    TStatement& Bind(int index, double value);
    TStatement& Bind(int index, const QString& value);
    TStatement& Bind(int index, const QByteArray& value);
    TStatement& BindNull(int index);

    // True while there is a row to read.
    bool Step();
    // Steps through a statement that returns no rows.
    void Run();
    void Reset();

    bool IsNull(int column) const;
    qint64 Int64(int column) const;
    int Int(int column) const { return static_cast<int>(Int64(column)); }
    double Double(int column) const;
    QString Text(int column) const;
    QByteArray Blob(int column) const;

private:
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

// Statements prepared once and run again: an import runs the same few for
// thousands of books, and preparing costs more than running.
class TStatementCache {
public:
    // A statement in use; reset when the use ends, so that no read stays
    // open behind it.
    class TUse {
    public:
        explicit TUse(TStatement& statement)
            : FStatement(&statement)
        {
        }
        ~TUse();
        TUse(TUse&& other) noexcept
            : FStatement(std::exchange(other.FStatement, nullptr))
        {
        }
        TUse(const TUse&) = delete;
        TUse& operator=(const TUse&) = delete;
        TUse& operator=(TUse&&) = delete;
        TStatement* operator->() const { return FStatement; }

    private:
        TStatement* FStatement;
    };

    explicit TStatementCache(TDatabase& db)
        : FDb(db)
    {
    }
    // `sql` must outlive the cache: a literal.
    TUse Get(const char* sql);

private:
    TDatabase& FDb;
    std::map<const char*, std::unique_ptr<TStatement>> FStatements;
};

// A transaction that rolls back unless committed: an exception between
// the two leaves the database as it was.
class TTransaction {
public:
    explicit TTransaction(TDatabase& db);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit();

private:
    TDatabase& FDb;
    bool FOpen = true;
};

// While it lives, commits on the connection reach the log without a flush
// of the disk: a kill still loses none of them, a power cut the latest. For
// batches nobody should wait on the disk for. Made before the transactions
// it covers, it outlives them.
class TUnflushedCommits {
public:
    explicit TUnflushedCommits(TDatabase& db);
    ~TUnflushedCommits();
    TUnflushedCommits(const TUnflushedCommits&) = delete;
    TUnflushedCommits& operator=(const TUnflushedCommits&) = delete;

private:
    TDatabase& FDb;
};

// Copies every page of `from` over `to`, as SQLite's online backup does.
void Copy(TDatabase& from, TDatabase& to);

} // namespace sqlite
