#include "agents/AddressOptions.h"

#include "store/NextCheck.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace glanix;

namespace {

TEST(Masks, TickingAndUntickingATypeRestoresTheText)
{
    const QString sounds = maskSetMasks(MaskSet::Sounds);
    const QString ticked = addMasks("", sounds);
    EXPECT_EQ(ticked, "*.ra* *.mp3 *.wav ");
    EXPECT_EQ(removeMasks(ticked, sounds), "");

    // The user's own masks stay; what is already there is not doubled, whatever its case.
    const QString mixed = addMasks("*.MP3  *.doc", sounds);
    EXPECT_EQ(mixed, "*.ra* *.wav *.MP3 *.doc ");
    EXPECT_EQ(removeMasks(mixed, sounds), "*.doc ");
    EXPECT_TRUE(containsAllMasks("*.wav,*.mp3;*.RA*", sounds));
    EXPECT_FALSE(containsAllMasks("*.wav *.mp3", sounds));
}

TEST(Masks, AMaskThatMerelyContainsAnotherIsNotIt)
{
    // Removing "*.exe" must not cut "*.exe*" down to "*", which would exclude everything.
    EXPECT_EQ(removeMasks("*.exe* *.zip", maskSetMasks(MaskSet::Programs)), "*.exe* *.zip ");
    EXPECT_FALSE(containsAllMasks("*.exe*", maskSetMasks(MaskSet::Programs)));
    EXPECT_EQ(addMasks("*.exe*", "*.exe"), "*.exe *.exe* ");
}

struct CredentialCase {
    const char* url;
    const char* address;
    const char* user;
    const char* password;
};

TEST(Credentials, SplitAndComposeRoundTrip)
{
    const CredentialCase cases[] = {
        {"http://jean:secret@www.site.fr/prive/", "http://www.site.fr/prive/", "jean", "secret"},
        {"http://jean@www.site.fr/", "http://www.site.fr/", "jean", ""},
        {"http://www.site.fr/a@b.html", "http://www.site.fr/a@b.html", "", ""},
        {"http://host/a@b.html", "http://host/a@b.html", "", ""},
        {"http://jean.dupont:pw@localhost:8080/x", "http://localhost:8080/x", "jean.dupont", "pw"},
        {"http://moi@mail.fr:p:w@site.fr/", "http://site.fr/", "moi@mail.fr", "p:w"},
        {"http://www.site.fr/", "http://www.site.fr/", "", ""},
        {"", "", "", ""},
    };
    for (const CredentialCase& c : cases) {
        const AddressCredentials split = splitCredentials(c.url);
        EXPECT_EQ(split.address, c.address) << c.url;
        EXPECT_EQ(split.user, c.user) << c.url;
        EXPECT_EQ(split.password, c.password) << c.url;
        if (*c.user) {
            EXPECT_EQ(composeAddress(split.address, split.user, split.password), c.url);
        }
    }
    EXPECT_EQ(composeAddress("http://www.site.fr/", "", "ignored"), "http://www.site.fr/");
    // Credentials typed into the address give way to the fields.
    EXPECT_EQ(composeAddress("http://old:x@www.site.fr/", "new", ""), "http://new@www.site.fr/");
}

TEST(AddressEntry, SchemeIsAddedOnlyWhereMissing)
{
    EXPECT_EQ(addScheme("www.site.fr"), "http://www.site.fr");
    EXPECT_EQ(addScheme("  www.site.fr "), "http://www.site.fr");
    EXPECT_EQ(addScheme("http://a/"), "http://a/");
    EXPECT_EQ(addScheme("HTTP://a/"), "HTTP://a/");
    EXPECT_EQ(addScheme("https://a/"), "https://a/");
    EXPECT_EQ(addScheme("ftp://a/"), "ftp://a/");
    EXPECT_EQ(addScheme("htt"), "htt");
    EXPECT_EQ(addScheme("https:"), "https:");
    EXPECT_EQ(addScheme(""), "");

    EXPECT_EQ(addressFromClipboard("  http://a/\n"), "http://a/");
    EXPECT_EQ(addressFromClipboard("www.site.fr"), "www.site.fr");
    EXPECT_EQ(addressFromClipboard("https://a/"), "https://a/");
    EXPECT_EQ(addressFromClipboard("WWW.site.fr"), "");
    EXPECT_EQ(addressFromClipboard("du texte"), "");
}

TEST(RefreshPolicy, CodesRoundTrip)
{
    const RefreshPolicy scheduled = refreshPolicyFromCode(3.07);
    EXPECT_EQ(scheduled.mode, RefreshMode::Scheduled);
    EXPECT_EQ(scheduled.daysAfterModification, 3);
    EXPECT_EQ(scheduled.period, 7);
    EXPECT_DOUBLE_EQ(frequencyCode({RefreshMode::Scheduled, true, 12, 0}), 12);
    EXPECT_DOUBLE_EQ(frequencyCode({RefreshMode::Scheduled, true, 999, 99}), 999.99);
    EXPECT_EQ(refreshPolicyFromCode(999.99).period, 99);

    EXPECT_EQ(frequencyCode({RefreshMode::Automatic, true}), -2);
    EXPECT_EQ(frequencyCode({RefreshMode::Automatic, false}), -1);
    EXPECT_EQ(frequencyCode({RefreshMode::Once}), -3);
    EXPECT_EQ(frequencyCode({RefreshMode::Systematic}), 0);
    for (double code : {0.0, -1.0, -2.0, -3.0, 1.0, 3.07, 45.5})
        EXPECT_DOUBLE_EQ(frequencyCode(refreshPolicyFromCode(code)), code) << code;
}

constexpr double kHour = 1.0 / 24;

TEST(NextCheck, IntervalFollowsTheRhythmOfChanges)
{
    const double lm = 46000;
    // Modified two days after the previous version, verified at once.
    EXPECT_NEAR(nextCheckTime(lm, lm - 2, lm), lm + 1.32 - 2 * kHour, 1e-9);
    // Never modified twice, verified ten days after its modification.
    EXPECT_NEAR(nextCheckTime(lm, 0, lm + 10), lm + 10 + 5 - 2 * kHour, 1e-9);
    // Verified long after: the 30-day cap comes before the two hours are taken off.
    EXPECT_NEAR(nextCheckTime(lm, 0, lm + 100), lm + 100 + 30 - 2 * kHour, 1e-9);
    // A new address: an hour after its last check.
    EXPECT_NEAR(nextCheckTime(0, 0, lm), lm + kHour, 1e-9);
    EXPECT_NEAR(nextCheckTime(0, 0, 0), kHour, 1e-9);
}

TEST(NextCheck, TextsRoundToTheNearestUnit)
{
    const double now = 46000;
    EXPECT_EQ(nextCheckText(now + 1.5, now), "dans 2 jours");
    EXPECT_EQ(nextCheckText(now + 100.0 / 1440, now), "dans 2 heures");
    EXPECT_EQ(nextCheckText(now + 50.0 / 1440, now), "dans 1 heure");
    EXPECT_EQ(nextCheckText(now + 200, now), "dans 7 mois");
    EXPECT_EQ(nextCheckText(now + 1.2, now), "dans 1 jour");
    EXPECT_EQ(nextCheckText(now + 0.0005, now), "dès que possible");
    EXPECT_EQ(nextCheckText(now - 3, now), "dès que possible");
    EXPECT_EQ(durationText(2.5), "2 jours"); // halves go to the even neighbour
    EXPECT_EQ(durationText(99.4), "99 jours");

    // A new address reads "dès que possible" once its hour has passed.
    const double next = nextCheckTime(0, 0, now);
    EXPECT_EQ(nextCheckText(next, now + 61.0 / 1440), "dès que possible");
}

} // namespace
