// The client against scripted loopback servers: bodies, errors, keep-alive, authentication, cookies, limits.
#include "LoopbackServer.h"
#include "NetHTTP.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skyloom {
namespace {

using test::Reply;
using test::TLoopbackServer;
using test::TScriptedReply;

// The client as the main window sets it up for the feed.
void ConfigureForFeed(TNetHTTP& http)
{
    http.ProtocolVersion = TNetHTTPProtocolVersion::pv1_1;
    http.HandleRedirects = false;
    http.AllowCookies = true;
    http.Request.Accept = "text/html, */*";
    http.Request.UserAgent = "Mozilla/3.0 (compatible; Skyloom)";
    // Keeps a broken test from hanging; the bound itself is tested separately.
    http.ReadTimeout = 5000;
    http.ConnectTimeout = 5000;
}

std::string Head(const std::string& statusAndHeaders)
{
    return statusAndHeaders + "\r\n\r\n";
}

TEST(NetHTTPGet, ReturnsTheBodyOfEachBodyModeByteForByte)
{
    std::string high;
    for (int b = 128; b < 256; ++b)
        high += static_cast<char>(b);
    struct Case {
        const char* name;
        TScriptedReply reply;
        std::string body;
    } cases[] = {
        {"content-length", Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 5") + "hello"), "hello"},
        {"content-length 0", Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 0")), ""},
        {"204 reads no body", Reply(Head("HTTP/1.1 204 No Content")), ""},
        {"chunked 5 + 6", Reply(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") +
                                "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"), "hello world"},
        {"chunk size with a blank and an extension", Reply(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") +
                                                          "5 ext\r\nhello\r\n0\r\n\r\n"), "hello"},
        {"chunk size with ;extension", Reply(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") +
                                             "5;name=value\r\nhello\r\nA\r\n0123456789\r\n0\r\n\r\n"),
         "hello0123456789"},
        {"chunked with a trailer", Reply(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") +
                                         "3\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n"), "abc"},
        {"read to close", Reply(Head("HTTP/1.1 200 OK") + "until the end", true), "until the end"},
        {"shorter than content-length", Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 100") + "short", true),
         "short"},
        {"100 then 200", Reply(Head("HTTP/1.1 100 Continue") + Head("HTTP/1.1 200 OK\r\nContent-Length: 2") + "ok"),
         "ok"},
        {"bytes above 127", Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 128") + high), high},
        {"content-length wins over chunked", Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked") + "3\r\n"),
         "3\r\n"},
        {"unreadable content-length reads nothing", Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: x") + "ignored", true), ""},
    };
    for (const Case& c : cases) {
        TLoopbackServer server({c.reply});
        TNetHTTP http;
        ConfigureForFeed(http);
        std::string body;
        ASSERT_NO_THROW(body = http.Get(server.Url("/feed.xml"))) << c.name;
        EXPECT_EQ(body, c.body) << c.name;
        EXPECT_EQ(server.Requests().size(), 1u) << c.name;
    }
}

TEST(NetHTTPGet, RaisesProtocolErrorsWithCodeStatusLineAndBody)
{
    struct Case {
        const char* name;
        std::string reply;
        int code;
        std::string message;
        std::string body;
    } cases[] = {
        {"301 with location", Head("HTTP/1.1 301 Moved Permanently\r\nLocation: http://elsewhere/\r\nContent-Length: 5") + "moved",
         301, "HTTP/1.1 301 Moved Permanently", "moved"},
        {"200 with location", Head("HTTP/1.1 200 OK\r\nLocation: /x\r\nContent-Length: 2") + "ok", 200, "HTTP/1.1 200 OK",
         "ok"},
        {"302 without location", Head("HTTP/1.1 302 Found\r\nContent-Length: 0"), 302, "HTTP/1.1 302 Found", ""},
        {"404 with its page", Head("HTTP/1.1 404 Not Found\r\nContent-Length: 9") + "not here!", 404,
         "HTTP/1.1 404 Not Found", "not here!"},
        {"500 chunked page", Head("HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked") + "4\r\nfail\r\n0\r\n\r\n", 500,
         "HTTP/1.1 500 Oops", "fail"},
        {"304 has no body", Head("HTTP/1.1 304 Not Modified"), 304, "HTTP/1.1 304 Not Modified", ""},
        {"101", Head("HTTP/1.1 101 Switching Protocols"), 101, "HTTP/1.1 101 Switching Protocols", ""},
        {"unreadable code", Head("HTTP/1.1 abc Weird\r\nContent-Length: 1") + "x", -1, "HTTP/1.1 abc Weird", "x"},
        {"status line of one word", Head("NONSENSE\r\nContent-Length: 0"), -1, "NONSENSE", ""},
    };
    for (const Case& c : cases) {
        TLoopbackServer server({Reply(c.reply)});
        TNetHTTP http;
        ConfigureForFeed(http);
        try {
            http.Get(server.Url("/feed.xml"));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ENetHTTPProtocolException& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << c.name;
            EXPECT_EQ(e.Message(), c.message) << c.name;
            EXPECT_EQ(e.ErrorMessage(), c.body) << c.name;
        }
        EXPECT_EQ(server.Requests().size(), 1u) << c.name << ": a redirect must not be followed";
    }
}

TEST(NetHTTPGet, KeepsTheConnectionForTheNextRequestWhenTheServerAllowsIt)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 1") + "a"),
                            Reply(Head("HTTP/1.1 404 Nope\r\nContent-Length: 4") + "gone"),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 1") + "c")});
    TNetHTTP http;
    ConfigureForFeed(http);
    EXPECT_EQ(http.Get(server.Url("/a")), "a");
    EXPECT_THROW(http.Get(server.Url("/b")), ENetHTTPProtocolException);
    EXPECT_EQ(http.Get(server.Url("/c")), "c");
    EXPECT_EQ(server.Connections(), 1) << "an error page read in full keeps the connection in step";
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(NetHTTPGet, ReconnectsWhenTheServerClosedTheKeptConnection)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 5") + "first", true),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 6") + "second")});
    TNetHTTP http;
    ConfigureForFeed(http);
    EXPECT_EQ(http.Get(server.Url()), "first");
    EXPECT_EQ(http.Get(server.Url()), "second");
    EXPECT_EQ(server.Connections(), 2);
}

TEST(NetHTTPGet, ClosesAfterConnectionCloseInAnyLetterCase)
{
    for (const char* value : {"close", "Close", "CLOSE", " close "}) {
        TLoopbackServer server({Reply(Head(std::string("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: ") + value) + "1"),
                                Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 1") + "2")});
        TNetHTTP http;
        ConfigureForFeed(http);
        EXPECT_EQ(http.Get(server.Url()), "1");
        EXPECT_FALSE(http.Connected()) << value;
        EXPECT_EQ(http.Get(server.Url()), "2");
        EXPECT_EQ(server.Connections(), 2) << value;
    }
}

TEST(NetHTTPGet, SendsTheFeedRequestHeadInItsFixedOrder)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 0"))});
    TNetHTTP http;
    ConfigureForFeed(http);
    http.Get(server.Url("/news/feed.xml?x=1#top"));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], "GET /news/feed.xml?x=1 HTTP/1.1\r\n"
                                    "Host: " + server.HostHeader() + "\r\n"
                                    "Accept: text/html, */*\r\n"
                                    "Accept-Encoding: identity\r\n"
                                    "User-Agent: Mozilla/3.0 (compatible; Skyloom)\r\n"
                                    "\r\n");
}

TEST(NetHTTPGet, FailsWhenTheServerClosesTooEarlyAndStaysUsable)
{
    struct Case {
        const char* name;
        TScriptedReply reply;
    } cases[] = {
        {"nothing at all", Reply("", true)},
        {"half a status line", Reply("HTTP/1.1 200", true)},
        {"inside a chunk", Reply(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "A\r\nabc", true)},
        {"before the last chunk", Reply(Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "3\r\nabc\r\n", true)},
    };
    for (const Case& c : cases) {
        TLoopbackServer server({c.reply, Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 2") + "ok")});
        TNetHTTP http;
        ConfigureForFeed(http);
        try {
            http.Get(server.Url());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ENetConnClosedGracefully& e) {
            EXPECT_STREQ(e.what(), "Connection Closed Gracefully.") << c.name;
        }
        EXPECT_EQ(http.Get(server.Url()), "ok") << c.name;
    }
}

TEST(NetHTTPGet, GoesOnWithTheHeadersReadWhenTheServerClosesInsideThem)
{
    TLoopbackServer server({Reply("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX-A: 1\r\n", true)});
    TNetHTTP http;
    ConfigureForFeed(http);
    EXPECT_EQ(http.Get(server.Url()), "");
    EXPECT_EQ(http.Response().RawHeaders.Values("X-A"), "1");
}

TEST(NetHTTPGet, RejectsOverlongLinesAndTooManyHeaders)
{
    const std::string longValue(16384 - 3, 'v'); // "X: " + value = 16384 characters
    struct Case {
        const char* name;
        std::string reply;
        bool fails;
        std::string error;
    } cases[] = {
        {"header line of 16384", Head("HTTP/1.1 200 OK\r\nX: " + longValue + "\r\nContent-Length: 0"), false, ""},
        {"header line of 16385", Head("HTTP/1.1 200 OK\r\nX: " + longValue + "w\r\nContent-Length: 0"), true,
         "Max line length exceeded."},
        {"status line of 16385", Head("HTTP/1.1 200 " + std::string(16385 - 13, 'k')), true,
         "Max line length exceeded."},
        {"chunk-size line too long", Head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + std::string(20000, '0'),
         true, "Max line length exceeded."},
        {"255 header lines", [] {
             std::string r = "HTTP/1.1 200 OK\r\nContent-Length: 0";
             for (int i = 1; i < 255; ++i)
                 r += "\r\nX-" + std::to_string(i) + ": v";
             return Head(r);
         }(), false, ""},
        {"256 header lines", [] {
             std::string r = "HTTP/1.1 200 OK\r\nContent-Length: 0";
             for (int i = 1; i < 256; ++i)
                 r += "\r\nX-" + std::to_string(i) + ": v";
             return Head(r);
         }(), true, "Too many header lines in the reply."},
    };
    for (const Case& c : cases) {
        TLoopbackServer server({Reply(c.reply), Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 4") + "next")});
        TNetHTTP http;
        ConfigureForFeed(http);
        try {
            http.Get(server.Url());
            EXPECT_FALSE(c.fails) << c.name;
        } catch (const ENetException& e) {
            EXPECT_TRUE(c.fails) << c.name << ": " << e.what();
            EXPECT_EQ(e.Message(), c.error) << c.name;
            EXPECT_FALSE(http.Connected()) << c.name << ": the rest of that reply must not be read as the next one";
        }
        EXPECT_EQ(http.Get(server.Url()), "next") << c.name;
    }
}

TEST(NetHTTPGet, BoundsTheWaitForASilentServer)
{
    TLoopbackServer server({TScriptedReply{"", false, true}, Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 2") + "ok")});
    TNetHTTP http;
    ConfigureForFeed(http);
    http.ReadTimeout = 300;
    try {
        http.Get(server.Url());
        ADD_FAILURE() << "no error";
    } catch (const ENetSocketError& e) {
        EXPECT_EQ(e.LastError(), 10060);
        EXPECT_EQ(e.Message(), "Socket Error # 10060\r\nConnection timed out.");
    }
    EXPECT_FALSE(http.Connected());
    EXPECT_EQ(http.Get(server.Url()), "ok");
}

TEST(NetHTTPGet, BoundsTheWaitForAConnectionThatIsNeverAccepted)
{
    // A listener that never accepts: once its queue is full the system drops further connection attempts,
    // which then wait (Linux) or are refused (Windows).
    TNetListener listener;
    std::vector<std::unique_ptr<TNetSocket>> fillers;
    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    for (int i = 0; i < 40 && failures == 0; ++i) {
        auto s = std::make_unique<TNetSocket>();
        s->ConnectTimeout = 200;
        try {
            s->Connect("127.0.0.1", listener.Port(), TNetIPVersion::ivIPv4);
            fillers.push_back(std::move(s));
        } catch (const ENetSocketError& e) {
            EXPECT_TRUE(e.LastError() == 10060 || e.LastError() == 10061) << e.Message();
            ++failures;
        }
    }
    if (failures == 0)
        GTEST_SKIP() << "this system queues every connection attempt";
    TNetHTTP http;
    ConfigureForFeed(http);
    http.ConnectTimeout = 300;
    try {
        http.Get("http://127.0.0.1:" + std::to_string(listener.Port()) + "/");
        ADD_FAILURE() << "no error";
    } catch (const ENetSocketError& e) {
        EXPECT_TRUE(e.LastError() == 10060 || e.LastError() == 10061) << e.Message();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(NetHTTPGet, ReportsARefusedConnectionAsSocketError10061)
{
    int port = 0;
    {
        TNetListener probe;
        port = probe.Port();
    }
    TNetHTTP http;
    ConfigureForFeed(http);
    try {
        http.Get("http://127.0.0.1:" + std::to_string(port) + "/");
        ADD_FAILURE() << "no error";
    } catch (const ENetSocketError& e) {
        EXPECT_EQ(e.LastError(), 10061);
        EXPECT_EQ(e.Message(), "Socket Error # 10061\r\nConnection refused.");
    }
}

TEST(NetHTTPGet, RefusesHttpsBeforeConnecting)
{
    TLoopbackServer server({});
    TNetHTTP http;
    ConfigureForFeed(http);
    try {
        http.Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/feed.xml");
        ADD_FAILURE() << "no error";
    } catch (const ENetIOHandlerPropInvalid& e) {
        EXPECT_STREQ(e.what(), "IOHandler value is not valid");
    }
    EXPECT_EQ(server.Connections(), 0);
}

std::vector<std::string> AuthorizationLines(const std::vector<std::string>& requests, const char* name)
{
    std::vector<std::string> values;
    for (const std::string& r : requests) {
        const std::size_t p = r.find(std::string("\r\n") + name + ": ");
        values.push_back(p == std::string::npos ? "-" : r.substr(p + 4 + std::string(name).size(),
                                                                 r.find("\r\n", p + 2) - p - 4 - std::string(name).size()));
    }
    return values;
}

TEST(NetHTTPAuth, RefusedBasicChallengeFailsAndLaterRequestsSendEmptyCredentials)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 6") + "denied"),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 2") + "ok")});
    TNetHTTP http;
    ConfigureForFeed(http);
    try {
        http.Get(server.Url());
        ADD_FAILURE() << "no error";
    } catch (const ENetHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode(), 401);
        EXPECT_EQ(e.ErrorMessage(), "denied");
    }
    EXPECT_EQ(http.Get(server.Url()), "ok");
    EXPECT_EQ(AuthorizationLines(server.Requests(), "Authorization"), (std::vector<std::string>{"-", "Basic Og=="}));
}

TEST(NetHTTPAuth, ChallengeWithoutAKnownSchemeChangesNothing)
{
    for (const char* challenge : {"", "\r\nWWW-Authenticate: Digest realm=\"x\"", "\r\nWWW-Authenticate: Negotiate"}) {
        TLoopbackServer server({Reply(Head(std::string("HTTP/1.1 401 Unauthorized") + challenge + "\r\nContent-Length: 0")),
                                Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 2") + "ok")});
        TNetHTTP http;
        ConfigureForFeed(http);
        EXPECT_THROW(http.Get(server.Url()), ENetHTTPProtocolException);
        EXPECT_EQ(http.Get(server.Url()), "ok");
        EXPECT_EQ(AuthorizationLines(server.Requests(), "Authorization"), (std::vector<std::string>{"-", "-"}))
            << challenge;
    }
}

TEST(NetHTTPAuth, CredentialsInTheURLReturnThe401BodyAndAreSentAfterwards)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest x\r\nWWW-Authenticate: basic realm=y\r\nContent-Length: 5") + "login"),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 4") + "feed")});
    TNetHTTP http;
    ConfigureForFeed(http);
    EXPECT_EQ(http.Get("http://user:pass@127.0.0.1:" + std::to_string(server.Port()) + "/feed"), "login");
    EXPECT_EQ(http.Get(server.Url("/feed")), "feed");
    EXPECT_EQ(AuthorizationLines(server.Requests(), "Authorization"),
              (std::vector<std::string>{"-", "Basic dXNlcjpwYXNz"}));
}

TEST(NetHTTPAuth, InProcessAuthRepeatsTheRequestWithTheCredentials)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\nContent-Length: 5") + "login"),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 4") + "feed")});
    TNetHTTP http;
    ConfigureForFeed(http);
    http.HTTPOptions.insert(TNetHTTPOption::hoInProcessAuth);
    EXPECT_EQ(http.Get("http://a:b@127.0.0.1:" + std::to_string(server.Port()) + "/"), "feed");
    EXPECT_EQ(AuthorizationLines(server.Requests(), "Authorization"), (std::vector<std::string>{"-", "Basic YTpi"}));
}

TEST(NetHTTPAuth, ProxyChallengeFailsAndLaterRequestsCarryProxyAuthorization)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=p\r\nContent-Length: 0")),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 2") + "ok")});
    TNetHTTP http;
    ConfigureForFeed(http);
    try {
        http.Get(server.Url());
        ADD_FAILURE() << "no error";
    } catch (const ENetHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode(), 407);
    }
    EXPECT_EQ(http.Get(server.Url()), "ok");
    EXPECT_EQ(AuthorizationLines(server.Requests(), "Proxy-Authorization"), (std::vector<std::string>{"-", "Basic Og=="}));
}

TEST(NetHTTPRedirects, FollowsLocationOnlyWhenAskedAndUpToTheMaximum)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 3") + "see"),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 4") + "done"),
                            Reply(Head("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0")),
                            Reply(Head("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0"))});
    TNetHTTP http;
    ConfigureForFeed(http);
    http.HandleRedirects = true;
    http.RedirectMaximum = 1;
    EXPECT_EQ(http.Get(server.Url("/start")), "done");
    EXPECT_THROW(http.Get(server.Url("/loop")), ENetHTTPProtocolException);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].substr(0, 15), "GET /next HTTP/");
}

TEST(NetHTTPCookies, SendsStoredCookiesAndDropsExpiredOnes)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; path=/\r\n"
                                       "Set-Cookie: old=1; expires=Sat, 07 Sep 2002 00:00:01 GMT\r\n"
                                       "Set-Cookie: lang=en\r\nContent-Length: 0")),
                            Reply(Head("HTTP/1.1 200 OK\r\nSet-Cookie: sid=def\r\nContent-Length: 0")),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 0"))});
    TNetHTTP http;
    ConfigureForFeed(http);
    EXPECT_EQ(http.CookieManager(), nullptr);
    http.Get(server.Url("/a/feed"));
    ASSERT_NE(http.CookieManager(), nullptr);
    http.Get(server.Url("/a/feed"));
    http.Get(server.Url("/b/"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].find("Cookie:"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\nCookie: sid=abc; lang=en\r\n"), std::string::npos) << requests[1];
    EXPECT_NE(requests[2].find("\r\nCookie: sid=def; lang=en\r\n"), std::string::npos) << requests[2];
}

TEST(NetHTTPCookies, NoStoreWhenCookiesAreNotAllowed)
{
    TLoopbackServer server({Reply(Head("HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc\r\nContent-Length: 0")),
                            Reply(Head("HTTP/1.1 200 OK\r\nContent-Length: 0"))});
    TNetHTTP http;
    ConfigureForFeed(http);
    http.AllowCookies = false;
    http.Get(server.Url());
    http.Get(server.Url());
    EXPECT_EQ(http.CookieManager(), nullptr);
    EXPECT_EQ(server.Requests()[1].find("Cookie:"), std::string::npos);
}

} // namespace
} // namespace skyloom
