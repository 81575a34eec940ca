// What strangers' servers and addresses may throw at the client: malformed answers, caps,
// stalls, encodings it does not undo, and addresses that try to smuggle bytes or secrets.
#include "tests/engine/HttpTestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace glanix;
using namespace glanix::test;

namespace {

// The answer to every request of `path` is these bytes.
void rawAnswer(TestServer& server, const QByteArray& path, const QByteArray& bytes)
{
    server.on(path, [bytes](const RecordedRequest&) { return Reply::raw(bytes); });
}

} // namespace

TEST(HttpFaults, MalformedStatusLinesAreProtocolErrors)
{
    TestServer server;
    const QByteArray answers[] = {
        "garbage\r\n\r\nbody",
        "",
        "HTTP/1.1 99999 Huge\r\n\r\n",
        "HTTP/1.1 20 Short\r\n\r\n",
        "HTTP/1.1 abc OK\r\n\r\n",
        "HTTP/2 200 OK\r\n\r\n",
        "Content-Length: 3\r\nHTTP/1.0 200 OK\r\n\r\nabc",
        "HTTP/1.0 2000 OK\r\n\r\n",
    };
    int i = 0;
    for (const QByteArray& answer : answers) {
        const QByteArray path = "/bad" + QByteArray::number(i++);
        rawAnswer(server, path, answer);
        TracedClient c(server.url(QString::fromLatin1(path)));
        EXPECT_FALSE(c.http.GetIfModified({}, 0, false, 0)) << answer.toStdString();
        EXPECT_EQ(c.http.StatusCode, kStatusProtocolError) << answer.toStdString();
        EXPECT_FALSE(c.http.StatusText.isEmpty());
        EXPECT_TRUE(c.http.Stream.isEmpty());
        EXPECT_EQ(server.count("GET", path), 0);
    }
}

TEST(HttpFaults, LenientButCorrectReadingOfValidAnswers)
{
    TestServer server;
    // LF-only line ends, no reason phrase, no blank after the colon, a stray blank line first.
    rawAnswer(server, "/lf", "HTTP/1.1 200\nContent-Length:5\nETag:\"x\"\n\nhello");
    rawAnswer(server, "/blank",
              "\r\nHTTP/1.0 200 OK\r\nContent-Length: 5, 5\r\nContent-Length: 5\r\n\r\nhello");
    for (const char* path : {"/lf", "/blank"}) {
        TracedClient c(server.url(QString::fromLatin1(path)));
        ASSERT_TRUE(c.http.GetIfModified({}, 0, false, 0)) << path << c.http.StatusText.toStdString();
        EXPECT_EQ(c.http.StatusCode, 200);
        EXPECT_EQ(c.http.ContentLength, 5);
        EXPECT_EQ(c.http.Stream, "hello");
    }
    TracedClient lf(server.url("/lf"));
    lf.http.GetIfModified({}, 0, true, 0);
    EXPECT_EQ(lf.http.StatusText, u"");
    EXPECT_EQ(lf.http.ETag, u"x");
}

TEST(HttpFaults, BadContentLengthsAreRefusedWithoutWrapping)
{
    TestServer server;
    const QByteArray lengths[] = {"-1", "99999999999999999999", "10, 20", "1e3", "0x10", ""};
    int i = 0;
    for (const QByteArray& length : lengths) {
        const QByteArray path = "/len" + QByteArray::number(i++);
        rawAnswer(server, path, "HTTP/1.0 200 OK\r\nContent-Length: " + length + "\r\n\r\nabc");
        TracedClient c(server.url(QString::fromLatin1(path)));
        EXPECT_FALSE(c.http.GetIfModified({}, 0, false, 0)) << length.toStdString();
        EXPECT_EQ(c.http.StatusCode, kStatusProtocolError) << length.toStdString();
        EXPECT_TRUE(c.http.StatusText.startsWith(u"Longueur de contenu invalide"_qs));
    }
    rawAnswer(server, "/two", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabc");
    TracedClient two(server.url("/two"));
    EXPECT_FALSE(two.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(two.http.StatusCode, kStatusProtocolError);
}

TEST(HttpFaults, ShortBodyIsIncompleteNeverComplete)
{
    TestServer server;
    server.on("/cut", [](const RecordedRequest& r) {
        Reply reply = Reply::text(200, QByteArray(10000, 'c'));
        if (r.method == "GET")
            reply.closeAfter = 3000;
        return reply;
    });
    TracedClient c(server.url("/cut"));
    ASSERT_TRUE(c.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(c.http.StatusCode, 200);
    EXPECT_EQ(c.http.ContentLength, 10000);
    EXPECT_LT(c.http.Stream.size(), c.http.ContentLength); // the caller sees it is incomplete
}

TEST(HttpFaults, CapsOnHeaderLinesHeaderCountAndBody)
{
    TestServer server;
    rawAnswer(server, "/longline", "HTTP/1.0 200 OK\r\nX-Big: " + QByteArray(1 << 20, 'a') + "\r\n\r\n");
    QByteArray many = "HTTP/1.0 200 OK\r\n";
    for (int i = 0; i < 5000; ++i)
        many += "X-H" + QByteArray::number(i) + ": v\r\n";
    rawAnswer(server, "/many", many + "\r\n");
    // Endless headers: the server never stops sending header lines.
    server.on("/endless", [many](const RecordedRequest&) {
        Reply r = Reply::raw(many + many + many);
        r.stallAfter = r.rawBytes.size();
        return r;
    });
    server.on("/body", [](const RecordedRequest&) { return Reply::text(200, QByteArray(200000, 'b')); });
    server.on("/unannounced", [](const RecordedRequest&) {
        Reply r = Reply::text(200, QByteArray(200000, 'b'));
        r.addContentLength = false;
        return r;
    });
    server.on("/announced", [](const RecordedRequest&) {
        return Reply::text(200, "x").header("Content-Length", "999999999999");
    });

    struct Case {
        const char* path;
        const char16_t* text;
    };

    for (const Case& k : {Case {"/longline", u"Ligne d'en-tête trop longue (plus de 8192 octets)"},
                          Case {"/many", u"Trop de lignes d'en-tête (plus de 200)"},
                          Case {"/endless", u"Trop de lignes d'en-tête (plus de 200)"},
                          Case {"/body", u"Document trop grand (plus de 100000 octets)"},
                          Case {"/unannounced", u"Document trop grand (plus de 100000 octets)"},
                          Case {"/announced", u"Document trop grand (plus de 100000 octets)"}}) {
        TracedClient c(server.url(QString::fromLatin1(k.path)));
        c.http.setMaxBodySize(100000);
        c.http.Stream = "previous partial copy";
        EXPECT_FALSE(c.http.GetIfModified({}, 0, false, 0)) << k.path;
        EXPECT_EQ(c.http.StatusCode, kStatusProtocolError) << k.path;
        EXPECT_EQ(c.http.StatusText, QString::fromUtf16(k.text)) << k.path;
        EXPECT_FALSE(c.http.LoggedIn);
    }
    // The limit itself is allowed.
    TracedClient exact(server.url("/body"));
    exact.http.setMaxBodySize(200000);
    EXPECT_TRUE(exact.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(exact.http.Stream.size(), 200000);
}

TEST(HttpFaults, EncodingsTheClientDoesNotUndoAreNotStoredAsPlain)
{
    TestServer server;
    rawAnswer(server, "/chunked",
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    rawAnswer(server, "/gzip", "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b...");
    rawAnswer(server, "/gone", "HTTP/1.0 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
    for (const char* path : {"/chunked", "/gzip"}) {
        TracedClient c(server.url(QString::fromLatin1(path)));
        EXPECT_FALSE(c.http.GetIfModified({}, 0, false, 0));
        EXPECT_EQ(c.http.StatusCode, kStatusProtocolError);
        EXPECT_TRUE(c.http.StatusText.contains(u"non pris en charge"_qs));
    }
    // An error page keeps its status whatever its encoding.
    TracedClient gone(server.url("/gone"));
    gone.http.GetIfModified({}, 0, false, 0);
    EXPECT_EQ(gone.http.StatusCode, 404);
}

TEST(HttpFaults, StalledServerHonoursTheTerminateRequest)
{
    TestServer server;
    server.on("/stall-body", [](const RecordedRequest& r) {
        Reply reply = Reply::text(200, QByteArray(10000, 's'));
        if (r.method == "GET")
            reply.stallAfter = 200;
        return reply;
    });
    server.on("/stall-head", [](const RecordedRequest&) {
        Reply reply = Reply::raw("HTTP/1.0 200 OK\r\nX-Slow: ");
        reply.stallAfter = 5;
        return reply;
    });
    for (const char* path : {"/stall-body", "/stall-head"}) {
        TracedClient c(server.url(QString::fromLatin1(path)));
        c.http.setIdleTimeout(0);
        std::atomic<bool> terminate = false;
        c.http.setTerminateFlag(&terminate);
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            terminate = true;
        });
        QElapsedTimer timer;
        timer.start();
        EXPECT_THROW(c.http.GetIfModified({}, 0, false, 0), ETerminated) << path;
        stopper.join();
        EXPECT_LT(timer.elapsed(), 3000) << path; // generous upper bound, not a measurement
        EXPECT_FALSE(c.http.LoggedIn);
    }
    // Slow but alive is not stalled: one small piece every few milliseconds.
    server.on("/slow", [](const RecordedRequest&) {
        Reply reply = Reply::text(200, QByteArray(2000, 'w'));
        reply.chunkSize = 100;
        reply.chunkDelayMs = 5;
        return reply;
    });
    TracedClient slow(server.url("/slow"));
    ASSERT_TRUE(slow.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(slow.http.Stream.size(), 2000);
}

TEST(HttpFaults, IdleTimeOutEndsASilentServer)
{
    TestServer server;
    server.on("/silent", [](const RecordedRequest&) {
        Reply reply = Reply::raw("HTTP/1.0 200 OK\r\n");
        reply.stallAfter = 0;
        return reply;
    });
    TracedClient c(server.url("/silent"));
    c.http.setIdleTimeout(500);
    EXPECT_FALSE(c.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(c.http.StatusCode, kStatusSocketError);
}

TEST(HttpFaults, DripFedAnswerIsCutAtTheTransferTimeLimit)
{
    // One byte every 40 ms is never silent long enough for the idle time-out, and each answer
    // would take seconds: the status line, the headers, or the body after a quick head.
    TestServer server;
    const QByteArray head
        = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Padding: " + QByteArray(100, 'p') + "\r\n\r\n";
    const QByteArray body(400, 'b');
    server.on("/drip-status", [head, body](const RecordedRequest&) {
        Reply reply = Reply::raw(head + body);
        reply.chunkSize = 1;
        reply.chunkDelayMs = 40;
        return reply;
    });
    server.on("/drip-body", [body](const RecordedRequest& r) {
        Reply reply = Reply::text(200, body);
        if (r.method == "GET") {
            reply.chunkFrom = 150; // the head and a little of the body at once
            reply.chunkSize = 1;
            reply.chunkDelayMs = 40;
        }
        return reply;
    });
    for (const char* path : {"/drip-status", "/drip-body"}) {
        TracedClient c(server.url(QString::fromLatin1(path)));
        c.http.deadline().start(std::chrono::milliseconds(600));
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(c.http.GetIfModified({}, 0, false, 0)) << path;
        EXPECT_LT(timer.elapsed(), 3000) << path; // generous upper bound, not a measurement
        EXPECT_EQ(c.http.StatusCode, kStatusTimeLimit) << path;
        EXPECT_EQ(c.http.StatusText, u"Transfert interrompu : durée maximale de 1 s dépassée"_qs) << path;
        EXPECT_LT(c.http.Stream.size(), body.size()) << path;
        EXPECT_FALSE(c.http.LoggedIn);
    }
    // The limit is the whole exchange's: a HEAD and a GET of about 0.4 s each do not fit in
    // 0.6 s together.
    server.on("/paced", [](const RecordedRequest&) {
        Reply reply = Reply::text(200, "0123456789");
        reply.chunkSize = 25;
        reply.chunkDelayMs = 100;
        return reply;
    });
    TracedClient both(server.url("/paced"));
    both.http.deadline().start(std::chrono::milliseconds(600));
    EXPECT_FALSE(both.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(both.http.StatusCode, kStatusTimeLimit);
    // Within the limit nothing changes.
    server.on("/quick", [body](const RecordedRequest&) { return Reply::text(200, body); });
    TracedClient quick(server.url("/quick"));
    quick.http.deadline().start(std::chrono::seconds(60));
    ASSERT_TRUE(quick.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(quick.http.Stream, body);
}

TEST(HttpFaults, DotSegmentsNeverReachTheRequestLine)
{
    TestServer server;
    for (const QString& path : {u"/x/../../b.html"_qs, u"/x/./y/%2e%2E/../b.html"_qs, u"/../b.html"_qs}) {
        TracedClient c(server.url(path));
        c.http.GetIfModified({}, 0, true, 0);
        EXPECT_EQ(server.lastRequest().target, "/b.html") << path.toStdString();
    }
    // The query is the server's business.
    TracedClient q(server.url("/a/../s?p=../x/./y"));
    q.http.GetIfModified({}, 0, true, 0);
    EXPECT_EQ(server.lastRequest().target, "/s?p=../x/./y");
    // A relative redirection climbs no higher than the root either.
    server.on("/d/moved", [](const RecordedRequest&) { return Reply::redirect(302, "../../../e/./p.html"); });
    TracedClient r(server.url("/d/moved"));
    r.http.GetIfModified({}, 0, false, 0);
    EXPECT_EQ(r.http.Path, u"/e/p.html");
}

TEST(HttpFaults, UnreachableAndUnknownServers)
{
    quint16 closedPort = 0;
    {
        TestServer gone;
        closedPort = gone.port();
    }
    TracedClient refused(u"http://127.0.0.1:"_qs + QString::number(closedPort) + u"/"_qs);
    EXPECT_FALSE(refused.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(refused.http.StatusCode, kStatusSocketError);
    EXPECT_EQ(refused.http.StatusText, u"");
    EXPECT_TRUE(refused.traced(u" -- Impossible d'ouvrir une socket sur le port "_qs
                               + QString::number(closedPort) + u" avec le serveur 127.0.0.1"_qs));

    for (const QString& url : {u"http://bad host/"_qs, u"http:///path"_qs, u"http://a\r\nb/"_qs}) {
        TracedClient c(url);
        EXPECT_FALSE(c.http.GetIfModified({}, 0, false, 0));
        EXPECT_EQ(c.http.StatusCode, kStatusHostError) << url.toStdString();
        EXPECT_TRUE(c.http.StatusText.startsWith(u"Serveur "_qs));
        EXPECT_TRUE(c.http.StatusText.endsWith(u" introuvable"_qs));
        EXPECT_FALSE(c.http.StatusText.contains(u'\r'));
        EXPECT_TRUE(c.trace.isEmpty());
    }
    TracedClient port(u"http://127.0.0.1:99999/"_qs);
    EXPECT_FALSE(port.http.GetIfModified({}, 0, false, 0));
    EXPECT_EQ(port.http.StatusCode, kStatusHostError);
}

TEST(HttpFaults, OnlyHttpAndHttpsAreRequested)
{
    for (const QString& url : {u"ftp://127.0.0.1/x"_qs, u"file:///etc/passwd"_qs, u"mailto:a@127.0.0.1"_qs,
                               u"javascript://127.0.0.1/"_qs}) {
        TracedClient c(url);
        EXPECT_FALSE(c.http.GetIfModified({}, 0, false, 0));
        EXPECT_EQ(c.http.StatusCode, kStatusProtocolError) << url.toStdString();
        EXPECT_TRUE(c.http.StatusText.startsWith(u"Protocole non pris en charge"_qs));
        EXPECT_TRUE(c.trace.isEmpty());
    }
}

TEST(HttpFaults, ControlCharactersNeverReachTheRequest)
{
    TestServer server;
    TracedClient c(server.url(QStringLiteral("/a b\r\nX-Injected: 1\r\n\r\nGET /other\0x HTTP/1.0\t\"é")));
    c.http.Reference = QStringLiteral("http://127.0.0.1/ref\r\nX-Evil: 1");
    c.http.Agent = QStringLiteral("Glanix/3.0\r\nX-Evil: 2");
    c.http.GetIfModified({}, 0, true, 0);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.target, "/a%20b%0D%0AX-Injected:%201%0D%0A%0D%0AGET%20/other%00x%20HTTP/1.0%09%22%C3%A9");
    EXPECT_FALSE(r.hasHeader("X-Injected"));
    EXPECT_FALSE(r.hasHeader("X-Evil"));
    EXPECT_EQ(r.raw.count("\r\n"), r.headers.size() + 2);
}

TEST(HttpFaults, CredentialsAreNeverSentNorTraced)
{
    TestServer other;
    other.setDocument("/landing", {.body = "elsewhere"});
    TestServer server;
    const QByteArray elsewhere = other.url("/landing").toLatin1();
    server.on("/login", [elsewhere](const RecordedRequest& r) {
        return r.method == "HEAD" ? Reply::text(200, {}).header("Content-Location", elsewhere)
                                  : Reply::text(200, "here");
    });
    TestServer proxy({.proxy = true});
    const QString url = u"http://alice:s3cret@127.0.0.1:"_qs + QString::number(server.port()) + u"/login"_qs;
    for (bool viaProxy : {false, true}) {
        TracedClient c(url);
        c.http.Reference = u"http://bob:hunter2@127.0.0.1/page"_qs;
        if (viaProxy)
            c.http.Proxy = proxy.authority();
        ASSERT_TRUE(c.http.GetIfModified({}, 0, false, 0)) << c.http.StatusText.toStdString();
        EXPECT_EQ(c.http.Stream, "elsewhere"); // the GET went where Content-Location said
        for (TestServer* s : {&server, &other, &proxy}) {
            for (const RecordedRequest& r : s->requests()) {
                EXPECT_FALSE(r.raw.contains("s3cret")) << r.raw.toStdString();
                EXPECT_FALSE(r.raw.contains("alice"));
                EXPECT_FALSE(r.raw.contains("hunter2"));
                EXPECT_FALSE(r.hasHeader("Authorization"));
            }
        }
        EXPECT_FALSE(c.trace.join(u'\n').contains(u"s3cret"_qs));
        EXPECT_FALSE(c.trace.join(u'\n').contains(u"hunter2"_qs));
    }

    // Credentials a server puts in a location are not traced either.
    server.on("/leak",
              [](const RecordedRequest&) { return Reply::redirect(301, "http://eve:pw@127.0.0.1/x"); });
    TracedClient leak(server.url("/leak"));
    leak.http.GetIfModified({}, 0, false, 0);
    EXPECT_TRUE(leak.traced(u" -> Location: http://127.0.0.1/x"_qs));
    EXPECT_EQ(leak.http.Location, u"http://eve:pw@127.0.0.1/x"); // the caller still gets the answer
}
