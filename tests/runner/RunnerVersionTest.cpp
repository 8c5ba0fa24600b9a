// pelkano-run --version: the project's version, answered before any folder is looked at.
#include "RunnerFixture.h"
#include "runner/RunnerArgs.h"

// Ok and Version are judged separately: "--version --bogus" must report an error and still have
// Version set, while "--versions" must fail without being taken for a prefix match.
TEST(RunnerArgsLang, VersionNeedsNoProcedure) {
    const struct {
        QStringList Args;
        bool Ok, Version;
    } rows[] = {
        {{"--version"}, true, true},           {{"--version", "Daily"}, true, true},
        {{"--list", "--version"}, true, true}, {{"--version", "--bogus"}, false, true},
        {{"--versions"}, false, false},        {{"--", "--version"}, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Args.join(' ').toStdString());
        const TRunnerArgs a = ParseRunnerArgs(r.Args);
        EXPECT_EQ(a.Error.isEmpty(), r.Ok) << a.Error.toStdString();
        // Checked on failing rows too, so a caller has to look at Error before acting on Version.
        EXPECT_EQ(a.Version, r.Version);
    }
    // After "--" an argument is no longer an option, so a procedure whose name looks like one can
    // still be given.
    EXPECT_EQ(ParseRunnerArgs({"--", "--version"}).Name, "--version");
    EXPECT_EQ(RunnerVersionText(), "pelkano-run " PELKANO_VERSION "\n");
}

TEST(PelkanoRunVersionLang, PrintsTheVersionWithoutReadingAnyFolder) {
    const struct {
        QStringList Args;
        int Code;
        QByteArray Out; // exactly, or for an error what standard error holds
    } rows[] = {
        {{"--version"}, 0, "pelkano-run " PELKANO_VERSION "\n"},
        // A folder that does not exist is not even looked at.
        {{"--folder", "/nonexistent/pelkano", "--version"}, 0, "pelkano-run " PELKANO_VERSION "\n"},
        {{"--version", "--bogus"}, 2, "--bogus"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Args.join(' ').toStdString());
        QProcess process;
        // Started directly with the row's arguments alone, so the first row runs with no --folder
        // at all.
        process.start(PELKANO_RUN_EXE, r.Args);
        const ToolRun run = WaitForTool(process);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, r.Code) << run.Err.constData();
        if (r.Code == 0) {
            EXPECT_EQ(run.Out, r.Out);
            EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
        } else {
            // An error goes to standard error only; standard output stays empty, so a script
            // capturing the version never picks up a message instead.
            EXPECT_TRUE(run.Err.contains(r.Out)) << run.Err.constData();
            EXPECT_TRUE(run.Out.isEmpty()) << run.Out.constData();
        }
    }
}
