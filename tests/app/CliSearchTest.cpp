#include "config/DateTime.h"
#include "tests/support/AgentBuilder.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace glanix;
using namespace glanix::test;

TEST(CliSearch, ListsTheMatchesOfEveryAgentLatestFirst)
{
    TempHome home;
    const double now = toDateTime(QDateTime::currentDateTime());
    AgentBuilder veille(home.path(), "Veille");
    veille.folder("Presse");
    veille.address("Presse",
                   {.name = "Le Journal",
                    .url = "http://journal.example/",
                    .content = "<p>L'\xC3\xA9t\xC3\xA9 est l\xC3\xA0</p>",
                    .lastModified = now - 10});
    veille.address("Presse",
                   {.name = "Archive",
                    .url = "http://archive.example/a.htm",
                    .content = "<p>Un \xE9t\xE9 chaud</p>",
                    .lastModified = now - 400});
    veille.address("",
                   {.name = "Notes",
                    .url = "http://user:secret@notes.example/n.txt",
                    .contentType = "text/plain",
                    .content = "ete motif",
                    .lastModified = now - 0.5});
    AgentBuilder autre(home.path(), "Autre");
    autre.address(
        "",
        {.name = "X", .url = "http://x.example/", .content = "\xC3\xA9t\xC3\xA9", .lastModified = now - 2});

    const auto search = [&](QStringList args) {
        return runCli(QStringList {"--home", home.path(), "search"} + args + QStringList {"Veille", "Autre"});
    };
    CliResult r = search({"ete"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              "1\tVeille\\Notes\thttp://notes.example/n.txt\n"
              "1\tAutre\\X\thttp://x.example/\n"
              "1\tVeille\\Presse\\Le Journal\thttp://journal.example/\n"
              "1\tVeille\\Presse\\Archive\thttp://archive.example/a.htm\n");
    EXPECT_EQ(r.err, "4 documents\n");

    // The code engine finds the typed word in UTF-8 and Latin-1 pages alike, never unaccented.
    r = search({"--code", "été"});
    EXPECT_EQ(r.out.count('\n'), 3) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("Notes"));

    r = search({"ete", "--min-age", "1", "--max-age", "365"});
    EXPECT_EQ(r.out,
              "1\tAutre\\X\thttp://x.example/\n1\tVeille\\Presse\\Le Journal\thttp://journal.example/\n");

    // The address counts unless only titles are searched.
    EXPECT_EQ(search({"journal"}).out, "2\tVeille\\Presse\\Le Journal\thttp://journal.example/\n");
    EXPECT_EQ(search({"journal", "--in", "titles,notes"}).out,
              "1\tVeille\\Presse\\Le Journal\thttp://journal.example/\n");
    EXPECT_EQ(search({"+ete -chaud", "--no-count"}).out.count('\n'), 3);

    r = search({"absent"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "4 documents\n");

    for (const QStringList& bad : {QStringList {"  "}, QStringList {"ete", "--in", "pages,bodies"},
                                   QStringList {"ete", "--min-age", "0"},
                                   QStringList {"ete", "--max-age", "x"}, QStringList {"ete", "--fast"}}) {
        r = search(bad);
        EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage : glanix-cli search")) << r.err.toStdString();
    }
}
