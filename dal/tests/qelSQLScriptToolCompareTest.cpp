// A schema script written for the engine's command-line tool gives the same database through
// the script runner as through the tool itself (isql-fb): catalogue and data are compared.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dal/qelSQLScript.h"
#include "dal/tests/qelDALFBTestFixture.h"

// Handed to posix_spawn in RunIsql, so the tool starts with this process's whole environment.
// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// The command-line tool, or empty when it is not installed.
std::string FindIsql() {
  const char* path = std::getenv("PATH");
  // The two fixed folders come after PATH, so a tool found through PATH wins. With PATH=/opt/fb
  // the candidates are /opt/fb/isql-fb, /usr/bin/isql-fb and /usr/local/bin/isql-fb, in that
  // order. An unset PATH leaves an empty first entry, which the loop passes over.
  std::string dirs = std::string(path ? path : "") + ":/usr/bin:/usr/local/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    // The last entry has no colon after it. Its end becomes the string's length, and start then
    // moves one past that, which ends the loop.
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/isql-fb";
    // end > start rejects empty entries, which would otherwise make the candidate "/isql-fb" in
    // the root folder.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs the tool on a database file with the script; its output goes to AOutput. Returns the
// exit status. The embedded engine of the tool uses the lock folder of this process
// (FIREBIRD_LOCK is inherited).
int RunIsql(const std::string& AIsql, const std::string& AScript, const std::string& ADatabase,
            const std::string& AOutput) {
  // -b makes the tool stop at the first failing statement with a non-zero exit status; without it,
  // errors in the script could go unnoticed by the caller. -ch sets the connection character set,
  // so that non-ASCII text in the script is read as UTF-8.
  std::vector<std::string> args = {AIsql,   "-q",     "-b", "-ch",   "UTF8",
                                   "-user", "SYSDBA", "-i", AScript, ADatabase};
  std::vector<char*> argv;
  // argv only points into the strings of args, so args must stay alive and unchanged until the
  // spawn. The list has to end with a null pointer.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they are added: descriptor 1 must be the file before
  // descriptor 2 is made a copy of it. That way error messages land in the same file as normal
  // output.
  posix_spawn_file_actions_addopen(&actions, 1, AOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // posix_spawn takes the path as it is, without searching PATH, hence the full path from
  // FindIsql. It returns an error number instead of setting errno.
  int rc = posix_spawn(&pid, AIsql.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // An exit status lies between 0 and 255, so -1 stands apart: the tool could not be started or
  // waited for, or was ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The rows of a select as lines of "|"-separated values; null as <null>.
std::string Rows(TqelDALConnection& AConnection, const std::string& ASQL) {
  std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
  q->SetSQL(ASQL);
  q->Open();
  // A row of 1, null and an empty string becomes "1|<null>|" and a line end, so null and empty
  // stay distinct. Line breaks inside a value are kept as they are, and a select without rows
  // gives an empty string.
  TDataSet& ds = q->DataSet();
  std::string text;
  for (; !ds.Eof(); ds.Next()) {
    for (int i = 0; i < ds.Fields().Count(); ++i) {
      TField* f = ds.Fields()[i];
      text += (i ? "|" : "") + (f->AsVariant().IsNull() ? std::string("<null>") : f->AsString());
    }
    text += "\n";
  }
  return text;
}

// Generated names (RDB$..., INTEG_...) are left out: they are numbered by the engine.
const char* const kCatalogue[] = {
    // domains
    "select trim(rdb$field_name), rdb$field_type, rdb$field_sub_type, rdb$field_length, "
    "rdb$field_scale, rdb$character_set_id, rdb$null_flag, rdb$default_source, "
    "rdb$validation_source from rdb$fields "
    "where coalesce(rdb$system_flag, 0) = 0 and rdb$field_name not starting with 'RDB$' "
    "order by 1",
    // tables and views with their columns
    "select trim(r.rdb$relation_name), iif(r.rdb$view_blr is null, 'table', 'view'), "
    "rf.rdb$field_position, trim(rf.rdb$field_name), "
    "iif(rf.rdb$field_source starting with 'RDB$', '', trim(rf.rdb$field_source)), "
    "f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_length, f.rdb$field_scale, "
    "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), rf.rdb$default_source "
    "from rdb$relations r "
    "join rdb$relation_fields rf on rf.rdb$relation_name = r.rdb$relation_name "
    "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
    "where coalesce(r.rdb$system_flag, 0) = 0 order by 1, 3",
    // view definitions
    "select trim(rdb$relation_name), rdb$view_source from rdb$relations "
    "where rdb$view_blr is not null and coalesce(rdb$system_flag, 0) = 0 order by 1",
    // constraints and indices
    "select trim(c.rdb$relation_name), trim(c.rdb$constraint_type), "
    "iif(c.rdb$constraint_name starting with 'INTEG_', '', trim(c.rdb$constraint_name)), "
    "(select list(trim(s.rdb$field_name)) from rdb$index_segments s "
    " where s.rdb$index_name = c.rdb$index_name) "
    "from rdb$relation_constraints c where c.rdb$relation_name not starting with 'RDB$' "
    "order by 1, 2, 4, 3",
    "select trim(i.rdb$relation_name), "
    "iif(i.rdb$index_name starting with 'RDB$', '', trim(i.rdb$index_name)), "
    "coalesce(i.rdb$unique_flag, 0), trim(i.rdb$foreign_key) is not null, "
    "(select list(trim(s.rdb$field_name)) from rdb$index_segments s "
    " where s.rdb$index_name = i.rdb$index_name) "
    "from rdb$indices i where coalesce(i.rdb$system_flag, 0) = 0 order by 1, 5, 2",
    "select trim(rdb$relation_name), rdb$trigger_source from rdb$triggers "
    "where rdb$system_flag = 3 order by 1, 2",
    // triggers
    "select trim(rdb$trigger_name), trim(rdb$relation_name), rdb$trigger_type, "
    "rdb$trigger_sequence, coalesce(rdb$trigger_inactive, 0), rdb$trigger_source "
    "from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 order by 1",
    // procedures with their parameters
    "select trim(rdb$procedure_name), rdb$procedure_type, rdb$procedure_source "
    "from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 order by 1",
    "select trim(p.rdb$procedure_name), p.rdb$parameter_type, p.rdb$parameter_number, "
    "trim(p.rdb$parameter_name), f.rdb$field_type, f.rdb$field_length, f.rdb$field_scale "
    "from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
    "where coalesce(p.rdb$system_flag, 0) = 0 order by 1, 2, 3",
    // exceptions and generators
    "select trim(rdb$exception_name), rdb$message from rdb$exceptions "
    "where coalesce(rdb$system_flag, 0) = 0 order by 1",
    "select trim(rdb$generator_name) from rdb$generators "
    "where coalesce(rdb$system_flag, 0) = 0 order by 1",
};

// Catalogue and data of a database as text.
std::string Describe(TqelDALConnection& AConnection) {
  std::string text;
  // Each query's text heads its result, so a difference can be traced to its query. Blanked
  // generated names still leave a stable order: two unnamed NOT NULL constraints on a table T both
  // read "T|NOT NULL||<null>", so it does not matter which comes first. System flag 3 marks the
  // triggers behind CHECK constraints, which are compared by table and source.
  for (const char* sql : kCatalogue)
    text += "-- " + std::string(sql) + "\n" + Rows(AConnection, sql);
  TStringList generators;
  // Rows puts one name on each line, and SetText splits them back into items.
  generators.SetText(Rows(AConnection,
                          "select trim(rdb$generator_name) from rdb$generators "
                          "where coalesce(rdb$system_flag, 0) = 0 order by 1"));
  // gen_id with a step of 0 reads the current value without advancing it. The name goes into the
  // SQL unquoted, so it must be a plain identifier.
  for (const std::string& name : generators.Items())
    text +=
        "-- " + name + "\n" + Rows(AConnection, "select gen_id(" + name + ", 0) from rdb$database");
  TStringList tables;
  AConnection.RetrieveTableList(tables);
  std::vector<std::string> sorted(tables.Items());
  // Sorting makes the text independent of the order in which the connection lists its tables.
  std::sort(sorted.begin(), sorted.end());
  // Rows are ordered by the first column only, so its values have to be unique in a table for both
  // databases to list them alike.
  for (const std::string& table : sorted)
    text += "-- " + table + "\n" + Rows(AConnection, "select * from " + table + " order by 1");
  // Selecting from the view and the procedure compares what they return, beyond their stored
  // source. The script must create both, and MEMBER_FEES must be selectable without arguments.
  text += "-- view\n" + Rows(AConnection, "select * from V_OPEN_LOANS order by 1");
  text += "-- procedure\n" + Rows(AConnection, "select * from MEMBER_FEES order by 1");
  return text;
}

class SQLScriptToolCompare : public FBConnectionTest {};

TEST_F(SQLScriptToolCompare, RunnerAndCommandLineToolBuildTheSameDatabase) {
  const std::string isql = FindIsql();
  if (isql.empty())
    GTEST_SKIP() << "isql-fb (package firebird3.0-utils) is not installed; the comparison with "
                    "the engine's command-line tool is skipped";
  // Without QEL_SOURCE_DIR the path is relative, so the test must then be started from the source
  // root.
  const char* root = std::getenv("QEL_SOURCE_DIR");
  // The runner writes its log beside the script, so it runs on a copy in the test folder.
  const std::string script = Folder.File("LibrarySchema.sql");
  std::filesystem::copy_file(std::string(root ? root : ".") + "/dal/tests/data/LibrarySchema.sql",
                             script);

  TqelSQLScript runner(*Connection);
  runner.SetFileName(script);
  runner.Execute();
  // An open transaction would let the selects below see work that was never committed.
  ASSERT_FALSE(Connection->TranActive());

  // The tool's database is created the same way, then left to the tool.
  auto tool = NewFBConnection(Folder.File("isql.fdb"));
  tool->DatabaseCreate(tool->InitialDatabase());
  // The connection is closed before the tool starts, so this process is not attached to the file
  // while the tool builds the schema in it.
  tool->Close();
  // RunIsql passes no lock folder itself and relies on the tool inheriting this variable, so it is
  // checked before the start.
  ASSERT_NE(std::getenv("FIREBIRD_LOCK"), nullptr);
  const std::string output = Folder.File("isql.out");
  int status = RunIsql(isql, script, Folder.File("isql.fdb"), output);
  ASSERT_EQ(status, 0) << LoadFileToString(output);
  // The counts expected next read: 4 tables, 1 view, 3 procedures, 4 triggers, 3 exceptions, 2
  // generators, 5 domains, 4 rows in LOAN and 3 in MEMBER. CHECK triggers carry flag 3 and are not
  // counted.
  tool->Open();

  // Not an empty comparison: the script's objects and rows are there.
  EXPECT_EQ(Rows(*Connection,
                 "select (select count(*) from rdb$relations where rdb$system_flag = 0 and "
                 "rdb$view_blr is null), "
                 "(select count(*) from rdb$relations where rdb$system_flag = 0 and "
                 "rdb$view_blr is not null), "
                 "(select count(*) from rdb$procedures where rdb$system_flag = 0), "
                 "(select count(*) from rdb$triggers where rdb$system_flag = 0), "
                 "(select count(*) from rdb$exceptions where rdb$system_flag = 0), "
                 "(select count(*) from rdb$generators where rdb$system_flag = 0), "
                 "(select count(*) from rdb$fields where rdb$system_flag = 0 and "
                 "rdb$field_name not starting with 'RDB$'), "
                 "(select count(*) from LOAN), (select count(*) from MEMBER) "
                 "from rdb$database"),
            "4|1|3|4|3|2|5|4|3\n");
  // The value holds semicolons, one of them at a line end, so a runner that split statements there
  // would cut the literal in two. The final line break in the expected text is added by Rows.
  EXPECT_EQ(Rows(*Connection, "select NOTE from BOOK where BOOK_ID = 10"),
            "Roman;\nin mehreren Zeilen; mit Semikolon am Zeilenende\n");

  // This only shows that the two databases agree; the fixed values above catch a result that is
  // wrong in both.
  EXPECT_EQ(Describe(*Connection), Describe(*tool));
  tool->Close();
}

}  // namespace
