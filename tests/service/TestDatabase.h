#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace service_test {

// The storages every service test runs on.
enum class Backend { Sqlite, Postgres };

inline void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The throwaway server that the ctest fixture starts (scripts/test-postgres.sh) writes its
// address to the file named by TSUBARO_TEST_POSTGRES; none outside ctest. Under ctest a missing
// address is a failure, not a skip.
inline std::optional<std::string> TestPostgresUrl() {
    const char* file = std::getenv("TSUBARO_TEST_POSTGRES");
    if (!file) return std::nullopt;
    std::ifstream in(file);
    std::string url;
    if (!std::getline(in, url) || url.empty()) {
        ADD_FAILURE() << "the postgres fixture left no address in " << file;
        return std::nullopt;
    }
    return url;
}

inline constexpr const char* kNoPostgres =
    "no test PostgreSQL: run through ctest, whose postgres fixture starts one "
    "(scripts/test-postgres.sh)";

// A schema of its own per test in the test server, dropped afterwards: tests run in parallel
// and never see each other's rows.
class PostgresSchema {
public:
    explicit PostgresSchema(const std::string& serverUrl) : m_server(serverUrl) {
        static std::atomic<int> counter{0};
        m_name = "t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        Run("DROP SCHEMA IF EXISTS " + m_name + " CASCADE; CREATE SCHEMA " + m_name);
    }
    ~PostgresSchema() { Run("DROP SCHEMA IF EXISTS " + m_name + " CASCADE"); }
    PostgresSchema(const PostgresSchema&) = delete;
    PostgresSchema& operator=(const PostgresSchema&) = delete;

    // An address whose connections see only this schema.
    std::string Url() const { return m_server + "?options=-csearch_path%3D" + m_name; }
    const std::string& Name() const { return m_name; }

    // Runs SQL on the server, outside the service; the first value of the last result. A server
    // that does not answer, or a statement held by a lock, fails in seconds.
    std::string Run(const std::string& sql) const {
        const std::string url = m_server + "?connect_timeout=5&options=-csearch_path%3D" + m_name +
                                "%20-cstatement_timeout%3D20000";
        PGconn* conn = PQconnectdb(url.c_str());
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK)
            << "the test PostgreSQL at " << m_server << ": " << PQerrorMessage(conn);
        PGresult* r = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            << sql << ": " << PQresultErrorMessage(r);
        std::string value =
            status == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        PQfinish(conn);
        return value;
    }

private:
    std::string m_server, m_name;
};

}  // namespace service_test
