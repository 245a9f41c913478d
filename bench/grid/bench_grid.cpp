// The paged row model over a register of a million rows: opening a list (exact
// count plus the first screenful), sorting it by name, jumping to its end.
#include "data/Database.h"
#include "grid/SqlRowModel.h"
#include "widgets/Messages.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Both the number of generated rows and the exact count every opened list must report.
constexpr int kRows = 1000000;
constexpr int kScreen = 40;
// Carries no order clause; sorting comes only through setSort.
const QString kList = QStringLiteral("select F_ID,F_code,F_name,F_date,F_flag from t_bench");

// Runs one statement on the program's connection. Params may be a single value or a list, and the
// result is false on failure.
bool run(const QString &sql, const QVariant &params = {})
{
    QSqlQuery q;
    return Database::exec(q, sql, params);
}

// A database of the program's schema plus one table of generated rows.
bool makeRegister(const QTemporaryDir &dir)
{
    QString error;
    // A failed open prints its error, and main then stops before any benchmark runs.
    if (Database::open(dir.path() + QLatin1Char('/'), true, &error) != Database::OpenResult::Opened) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return false;
    }
    // The table and its million rows commit together. A failing statement stops the && chain
    // before commit.
    Transaction t;
    // The recursive CTE counts 1 to kRows. Names scatter away from id order: i=1 gives code
    // 00000001, name0007919, date 1950-01-02, flag 1. i*7919 stays within SQLite's 64-bit
    // integers.
    return run(QStringLiteral("create table t_bench(F_ID integer primary key, F_code text collate nocase, "
                              "F_name text collate nocase, F_date date, F_flag integer not null default 0)"))
        && run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                              "insert into t_bench select i, printf('%08d', i), printf('name%07d', (i * 7919) % ?), "
                              "date('1950-01-01', '+' || (i % 25000) || ' days'), i % 2 from n"),
            QVariantList { kRows, kRows })
        && t.commit();
}

void readScreen(const SqlRowModel &model, int first)
{
    // Reads every column of kScreen rows from first, and DoNotOptimize keeps each read from being
    // dropped.
    for (int r = first; r < first + kScreen; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.value(r, c));
}

void BM_OpenCountFirstScreen(benchmark::State &state)
{
    // A fresh model each iteration, so the count and first page are measured from nothing.
    for (auto _ : state) {
        SqlRowModel model;
        model.setQuery(kList);
        if (model.rowCount() != kRows)
            state.SkipWithError("wrong count");
        readScreen(model, 0);
    }
}
BENCHMARK(BM_OpenCountFirstScreen)->Unit(benchmark::kMillisecond);

void BM_JumpToLastScreen(benchmark::State &state)
{
    SqlRowModel model;
    model.setQuery(kList);
    for (auto _ : state) {
        model.refresh(); // drops the pages read before
        // The last screenful starts at 1000000 - 40 = 999960.
        readScreen(model, kRows - kScreen);
    }
}
BENCHMARK(BM_JumpToLastScreen)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State &state)
{
    SqlRowModel model;
    model.setQuery(kList);
    int first = 0;
    for (auto _ : state) {
        readScreen(model, first);
        // Steps one screen at a time and wraps at 999960, so 999920 is followed by 0 and reads
        // never pass the end.
        first = (first + kScreen) % (kRows - kScreen);
    }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

// Arg 1: with an index on the name, as a real register's name column may have.
void BM_SortByName(benchmark::State &state)
{
    // The index is made or dropped before the model opens and stays for the rest of the run.
    run(state.range(0) ? QStringLiteral("create index if not exists ix_bench_name on t_bench(F_name)")
                       : QStringLiteral("drop index if exists ix_bench_name"));
    SqlRowModel model;
    model.setQuery(kList);
    for (auto _ : state) {
        model.setSort({ { QStringLiteral("F_name"), false } });
        readScreen(model, 0);
        // Clearing the sort lets every iteration start from the unsorted list.
        model.setSort({});
    }
}
BENCHMARK(BM_SortByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Q_INIT_RESOURCE(resources); // the delivered content lives in the core library
    // Messages go to stderr and are answered with MessOk, so no prompt waits for a user.
    setMessResponder([](const QString &text, int) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return int(MessOk);
    });
    QTemporaryDir dir;
    if (!makeRegister(dir)) {
        std::fprintf(stderr, "could not build the synthetic register\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes before dir is destroyed, which removes the temporary folder holding the database.
    Database::close();
    return 0;
}
