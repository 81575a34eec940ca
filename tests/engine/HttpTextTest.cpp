#include "engine/HttpText.h"

#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace glanix;

namespace {

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *encodeDateTime(y, mo, d, h, mi, s);
}

} // namespace

TEST(HttpDate, ParsesTheThreeFormsWithoutTimeZoneConversion)
{
    const test::FakeClock clock;
    const TDateTime expected = at(1994, 11, 6, 8, 49, 37);
    EXPECT_DOUBLE_EQ(ParseHttpDate(u"Sun, 06 Nov 1994 08:49:37 GMT", clock), expected);
    EXPECT_DOUBLE_EQ(ParseHttpDate(u"Sunday, 06-Nov-94 08:49:37 GMT", clock), expected);
    EXPECT_DOUBLE_EQ(ParseHttpDate(u"Sunday, 6-Nov-94 08:49:37 GMT", clock), expected);
    EXPECT_DOUBLE_EQ(ParseHttpDate(u"Sunday, 06-Nov-1994 08:49:37 GMT", clock), expected);
    EXPECT_DOUBLE_EQ(ParseHttpDate(u"Sunday, Nov 06, 1994", clock), at(1994, 11, 6));
    // Two-digit years: below 81 is this century.
    EXPECT_DOUBLE_EQ(ParseHttpDate(u"Monday, 01-Jan-80 00:00:00 GMT", clock), at(2080, 1, 1));
    EXPECT_DOUBLE_EQ(ParseHttpDate(u"Monday, 01-Jan-81 00:00:00 GMT", clock), at(1981, 1, 1));
}

TEST(HttpDate, AnythingElseIsNow)
{
    const test::FakeClock clock;
    const TDateTime now = clock.nowDays();
    for (const char16_t* text : {u"Sun Nov  6 08:49:37 1994", u"", u"Sun, 06 nov 1994 08:49:37 GMT",
                                 u"Sun, 31 Feb 1994 08:49:37 GMT", u"Sun, 06 Nov 1994 25:00:00 GMT",
                                 u"Sun, 06 Nov -994 08:49:37 GMT", u"-", u",,", u"Sun, 06 Nov 1994", u"x-"}) {
        EXPECT_DOUBLE_EQ(ParseHttpDate(text, clock), now) << QString::fromUtf16(text).toStdString();
    }
}

TEST(HttpDate, FormatsWithoutLeadingZeroOnTheDay)
{
    EXPECT_EQ(FormatHttpDate(at(1994, 11, 6, 8, 49, 37)), u"Sun, 6 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(FormatHttpDate(at(2024, 2, 29, 23, 59, 59)), u"Thu, 29 Feb 2024 23:59:59 GMT");
    // Rounding to the millisecond must not give "24:00:00".
    EXPECT_EQ(FormatHttpDate(at(2024, 2, 29) + 0.9999999999), u"Fri, 1 Mar 2024 00:00:00 GMT");
    const test::FakeClock clock;
    const TDateTime t = at(2001, 12, 31, 1, 2, 3);
    EXPECT_DOUBLE_EQ(ParseHttpDate(u"Mon, 31 Dec 2001 01:02:03 GMT", clock), t);
}

TEST(SplitURL, SchemesAuthoritiesAndPaths)
{
    struct Case {
        const char16_t* address;
        const char16_t* scheme;
        const char16_t* user;
        const char16_t* password;
        const char16_t* host;
        const char16_t* port;
        const char16_t* path;
    };

    const Case cases[] = {
        {u"http://www.host.fr", u"http", u"", u"", u"www.host.fr", u"", u""},
        {u"http://host:8000/a/b.html?x=1", u"http", u"", u"", u"host", u"8000", u"/a/b.html?x=1"},
        {u"host:8000", u"", u"", u"", u"host", u"8000", u""},
        {u"proxy.example", u"", u"", u"", u"proxy.example", u"", u""},
        {u"https://user:pass@host:443/p", u"https", u"user", u"pass", u"host", u"443", u"/p"},
        {u"http://user@host/p", u"http", u"user", u"", u"host", u"", u"/p"},
        {u"http://a;b@evil/", u"http", u"a;b", u"", u"evil", u"", u"/"},
        {u"http://u:p@x@evil:81/", u"http", u"u", u"p@x", u"evil", u"81", u"/"},
        // The authority ends at "?" or "#": an "@" after them is not the credentials'.
        {u"http://good?x=@evil/", u"http", u"", u"", u"good", u"", u"?x=@evil/"},
        {u"http://good#@evil/", u"http", u"", u"", u"good", u"", u"#@evil/"},
        {u"http://[::1]:8080/x", u"http", u"", u"", u"[::1]", u"8080", u"/x"},
        {u"http://[::1]/x", u"http", u"", u"", u"[::1]", u"", u"/x"},
        {u"MailTo:someone@host.fr", u"mailto", u"someone", u"", u"host.fr", u"", u""},
    };
    for (const Case& c : cases) {
        const UrlParts p = SplitURL(c.address);
        SCOPED_TRACE(QString::fromUtf16(c.address).toStdString());
        EXPECT_EQ(p.scheme, QString::fromUtf16(c.scheme));
        EXPECT_EQ(p.user, QString::fromUtf16(c.user));
        EXPECT_EQ(p.password, QString::fromUtf16(c.password));
        EXPECT_EQ(p.host, QString::fromUtf16(c.host));
        EXPECT_EQ(p.port, QString::fromUtf16(c.port));
        EXPECT_EQ(p.path, QString::fromUtf16(c.path));
    }
}

TEST(SplitURL, CredentialsAreRemovedConsistently)
{
    EXPECT_EQ(withoutCredentials(u"http://u:secret@host/p@q"_qs), u"http://host/p@q");
    EXPECT_EQ(withoutCredentials(u"http://a;b@evil/"_qs), u"http://evil/");
    EXPECT_EQ(withoutCredentials(u"http://good?x=@evil/"_qs), u"http://good?x=@evil/");
    EXPECT_EQ(withoutCredentials(u"http://host/"_qs), u"http://host/");
}

TEST(RequestSafety, HostsAndTargetsCannotCarryControlCharacters)
{
    EXPECT_EQ(asciiHostName(u"Example.org"_qs), u"Example.org");
    EXPECT_EQ(asciiHostName(u"[::1]"_qs), u"::1");
    EXPECT_EQ(asciiHostName(u"bücher.example"_qs), u"xn--bcher-kva.example");
    for (const QString& bad : {u""_qs, u"a b"_qs, u"a\r\nb"_qs, QStringLiteral("a\0b"), u"a/b"_qs, u"a@b"_qs,
                               u"::1"_qs, u"host\t"_qs}) {
        EXPECT_TRUE(asciiHostName(bad).isEmpty()) << bad.toStdString();
    }
    EXPECT_EQ(encodeRequestTarget(u"/a b\r\nX: 1\t\"<>é"_qs), u"/a%20b%0D%0AX:%201%09%22%3C%3E%C3%A9");
    EXPECT_EQ(encodeRequestTarget(QStringLiteral("/a\0b%41")), u"/a%00b%41");
}
