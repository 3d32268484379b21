// The HTTP client against a loopback server of the test's own (127.0.0.1 and localhost
// only, never the network), its response assembler fed blocks directly, and the URL query
// coding.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "commands/system/http.h"
#include "script_fixture.h"

namespace {

using namespace dovekhttp;

// Ends with its own line break, so it can be joined into an expected request as a whole header
// line.
const std::string kAgent =
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.1.22) "
    "Gecko/20090605 SeaMonkey/2.0.12\r\n";

// One connection on 127.0.0.1: accepts, records the request up to its blank line, sends the
// canned reply in one send, then closes at once or, with hold, keeps the connection open
// until the client closes it. Every wait of the server ends after a few seconds.
class LoopbackServer {
public:
    // Binding with the port left at zero lets the system pick a free one, and getsockname then
    // reads it back into the same address for port(). The socket is already listening when the
    // constructor returns, so a client may connect at once, even before the thread reaches accept.
    LoopbackServer(std::string reply, bool hold) : reply_(std::move(reply)), hold_(hold) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, (sockaddr*)&a, sizeof a);
        listen(listen_, 4);
        socklen_t len = sizeof a;
        getsockname(listen_, (sockaddr*)&a, &len);
        port_ = ntohs(a.sin_port);
        // Started last, because serve() uses listen_, reply_ and hold_ from the other thread
        // without a lock.
        thread_ = std::thread([this] { serve(); });
    }
    // The join comes before the close because serve() may still be polling listen_. It is also
    // required by the language: destroying a std::thread that is still joinable ends the process.
    ~LoopbackServer() {
        if (thread_.joinable()) thread_.join();
        close(listen_);
    }
    int port() const { return port_; }
    // The request as received (complete once the client call has returned).
    std::string request() {
        // The join is what makes reading request_ from the test thread valid, as serve() has
        // finished writing by then. A second call finds nothing to join and returns the same text.
        // Called before the client has connected, it would block until the server's wait runs out.
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    static bool ready(int fd) {
        pollfd p{fd, POLLIN, 0};
        // A timeout gives 0 and an error gives -1, and both count as not ready. A hangup also
        // makes poll return 1, after which recv reports the end instead of blocking.
        return poll(&p, 1, 5000) > 0;
    }
    void serve() {
        if (!ready(listen_)) return;
        int fd = accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        char buf[4096];
        // The search covers everything received so far, so a blank line split between two reads is
        // still found. A silent client ends the loop after five seconds, with the partial request
        // kept.
        while (request_.find("\r\n\r\n") == std::string::npos && ready(fd)) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request_.append(buf, (size_t)n);
        }
        // With an empty reply the client sees a connection that closes without a byte.
        // MSG_NOSIGNAL keeps a client that has already gone from killing the test process with
        // SIGPIPE.
        if (!reply_.empty()) send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        // Further bytes are discarded. The loop ends when recv returns 0 at the client's close, on
        // an error, or after five seconds of silence.
        if (hold_)
            while (ready(fd) && recv(fd, buf, sizeof buf, 0) > 0) {
            }
        close(fd);
    }

    std::string reply_;
    bool hold_;
    int listen_ = -1;
    int port_ = 0;
    std::string request_;
    std::thread thread_;
};

class Http : public dovektest::ScriptTest {};

// The whole reply, status line and headers included, is what the command is expected to return,
// not just the two body bytes.
const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

TEST_F(Http, RequestBytesFollowTheOptions) {
    // The closing blank line is left off so that a case can add an Authorization line before it.
    // Host carries no port, though the server's port is not 80.
    const std::string get = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kAgent;
    // With -1 the request is a bare request line: Host, User-Agent and even the credentials of -u
    // are absent. "-u bo -u b" must give the same header as "-u bob", so repeated -u words are
    // joined. The port may stand in the URL or in place two, where "-" fills the place without
    // naming one. A colon inside the query is not taken for a port.
    struct Case {
        const char* args;  // after the URL; $P is the server's port
        const char* url;   // host part and path; the port goes after the host with ":P"
        bool urlPort;
        std::string request;
    } cases[] = {
        {"", "/a/b.txt", true,
         "GET /a/b.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kAgent + "\r\n"},
        {"- -head", "/x", true, "HEAD /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kAgent + "\r\n"},
        {"- -1 -u bob", "/x", true, "GET /x HTTP/1.0\r\n\r\n"},
        {"- -u bob", "/x", true, get + "Authorization: Basic Ym9i\r\n\r\n"},
        {"- -u bob -p pw", "/x", true, get + "Authorization: Basic Ym9iOnB3\r\n\r\n"},
        {"- -u bo -u b", "/x", true, get + "Authorization: Basic Ym9i\r\n\r\n"},
        {"$P", "/x", false, get + "\r\n"},
        {"$P -t 5", "/x", false, get + "\r\n"},
        {"", "/a?t=1:2", true,
         "GET /a?t=1:2 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kAgent + "\r\n"},
    };
    for (const Case& c : cases) {
        // The server accepts a single connection, so each case needs a new one.
        LoopbackServer server(kOk, false);
        std::string p = std::to_string(server.port());
        std::string args = c.args;
        if (size_t at = args.find("$P"); at != std::string::npos) args.replace(at, 2, p);
        std::string script = std::string("http 127.0.0.1") + (c.urlPort ? ":" + p : "") +
                             c.url + " " + args;
        EXPECT_EQ(kOk, run(script)) << script << "\n" << out;
        EXPECT_EQ(0, code) << script;
        EXPECT_EQ(c.request, server.request()) << script;
    }
}

TEST_F(Http, ResponseGoesToTheVariableWordInPlaceThree) {
    {
        LoopbackServer server(kOk, false);
        std::string p = std::to_string(server.port());
        // With a variable named, the command's own result is empty and the reply is found in the
        // variable.
        EXPECT_EQ("", run("http 127.0.0.1:" + p + "/x - v"));
        EXPECT_EQ(0, code);
        EXPECT_EQ(kOk, var("v"));
    }
    {
        // "-t" stands in place two, so its value word is the variable's name.
        LoopbackServer server(kOk, false);
        std::string p = std::to_string(server.port());
        EXPECT_EQ("", run("http 127.0.0.1:" + p + "/x -t 10"));
        EXPECT_EQ(kOk, var("10"));
    }
    {
        // An assignment that fails is the call's failure.
        LoopbackServer server(kOk, false);
        // Makes arr an array, so storing the reply in it as a plain variable fails even though the
        // transfer itself works. Variables last from one run to the next within a test.
        run("set arr(a) 1");
        run("http 127.0.0.1:" + std::to_string(server.port()) + "/x - arr");
        EXPECT_EQ(1, code);
    }
}

// The server holds the connection, so the client has to find the end from the reply itself: a byte
// count, the last chunk, or a HEAD request or 304 status, where a Content-Length is announced but
// no body follows. In the chunked case "3" and "4;x=1" yield 3 + 4 = 7 letters; the size lines,
// the extension and the trailer X-T are dropped, while the Transfer-Encoding header stays. The
// explicit size 43 is 38 bytes of headers plus 5 of body, needed because a plain literal would
// stop at the zero byte.
TEST_F(Http, RepliesOnAHeldOpenConnectionEndWhenComplete) {
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* opts;
        std::string reply;
        std::string result;
    } cases[] = {
        {"", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
        {"-head", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"},
        {"", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n",
         "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n"},
        {"", chunkedHead + "3\r\nabc\r\n4;x=1\r\ndefg\r\n0\r\nX-T: 1\r\n\r\n",
         chunkedHead + "abcdefg"},
        // The zero byte ends the delivered text; the bytes after it still count.
        {"", std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab\0cd", 43),
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.reply, true);
        std::string script =
            "http 127.0.0.1:" + std::to_string(server.port()) + "/x - " + c.opts;
        EXPECT_EQ(c.result, run(script)) << script;
        EXPECT_EQ(0, code) << script;
    }
}

TEST_F(Http, FailuresReportTheirMessages) {
    {
        LoopbackServer server("", false);
        // Leaves a text in the result beforehand; the message expected below contains none of it.
        dovekSetResult(I, "before");
        run("http 127.0.0.1:" + std::to_string(server.port()) + "/x");
        EXPECT_EQ(1, code);
        EXPECT_EQ("http: Unknown Error at level 0 in root\r\n", errorMsg());
    }
    {
        // Finds a port with no listener: the system assigns one, its number is read, and the
        // socket is closed before the client tries it.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, (sockaddr*)&a, sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, (sockaddr*)&a, &len);
        close(fd);
        run("http 127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x - -t 5");
        EXPECT_EQ(1, code);
        EXPECT_EQ("http: Unable to connect to server '127.0.0.1' at level 0 in root\r\n",
                  errorMsg());
    }
    run("http https://127.0.0.1/x");
    EXPECT_EQ(1, code);
    EXPECT_EQ("http: https is not supported at level 0 in root\r\n", errorMsg());
    // The scheme is matched without regard to case and reported in lower case.
    run("http FTP://127.0.0.1/x");
    EXPECT_EQ("http: ftp is not supported at level 0 in root\r\n", errorMsg());

    // With -nocomplain the earlier result stays and nothing is printed, but the call still ends
    // with code 1.
    EXPECT_EQ("kept", run("set k kept; http https://127.0.0.1/x -nocomplain"));
    EXPECT_EQ(1, code);
    EXPECT_EQ("", out);

    // A URL holding a line break would add a header or a second request.
    dovekSetVar(I, "u", "127.0.0.1:1/a\r\nX-Evil: 1");
    run("http $u");
    EXPECT_EQ(1, code);
    EXPECT_EQ("http: Invalid URL '127.0.0.1:1/a\r\nX-Evil: 1' at level 0 in root\r\n",
              errorMsg());
}

// Has the signature of getaddrinfo and leaves the result pointer unwritten.
int failingResolver(const char*, const char*, const addrinfo*, addrinfo**) {
    return EAI_NONAME;
}

TEST_F(Http, ResolverFailureAndLocalhost) {
    setResolver(failingResolver);
    run("http nosuch.invalid/x");
    // Restored before the checks, since the localhost request further down needs a lookup that
    // works.
    setResolver(nullptr);
    EXPECT_EQ(1, code);
    EXPECT_EQ("http: Connect failed with socket error 11001 at level 0 in root\r\n",
              errorMsg());

    // localhost names ::1 first here; the IPv4-only server answers on the next address.
    LoopbackServer server(kOk, false);
    EXPECT_EQ(kOk, run("http localhost:" + std::to_string(server.port()) + "/x - -t 5"));
    EXPECT_EQ(0, code) << out;
    // Position 0 means the request begins with this text. Host repeats the name as typed, not the
    // address that answered.
    EXPECT_EQ(0u, server.request().find("GET /x HTTP/1.1\r\nHost: localhost\r\n"));
}

TEST(HttpSend, APeerThatHasGoneIsAnErrorNotASignal) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    // Writing to a socket whose other end is closed raises SIGPIPE by default, which would end the
    // whole test program rather than fail one check.
    close(sv[1]);
    EXPECT_EQ(10054, sendAll(sv[0], "GET / HTTP/1.0\r\n\r\n"));
    close(sv[0]);
}

TEST(HttpUrl, SplitsAtTheFirstSlash) {
    // A missing port and port 0 both become "80", and "08" is normalised to "8". Line breaks at
    // the very end are stripped, while a control character elsewhere makes the URL invalid. The
    // 12:30 in the query stays in the path because the host part ends at the first slash.
    struct Case {
        const char* url;
        SplitResult rc;
        const char* host;
        const char* port;
        const char* path;
    } cases[] = {
        {"h/a?t=12:30", SplitResult::Ok, "h", "80", "/a?t=12:30"},
        {"host:8080/x", SplitResult::Ok, "host", "8080", "/x"},
        {"Http://host:08/x", SplitResult::Ok, "host", "8", "/x"},
        {"host:0/x", SplitResult::Ok, "host", "80", "/x"},
        {"host", SplitResult::Ok, "host", "80", "/"},
        {"host/x\r\n", SplitResult::Ok, "host", "80", "/x"},
        {"host/x\r\ny", SplitResult::Invalid, "", "", ""},
        {"ho\nst/x", SplitResult::Invalid, "", "", ""},
        {"host/x\x7f", SplitResult::Invalid, "", "", ""},
        {"HTTPS://host", SplitResult::Https, "", "", ""},
        {"ftp://host", SplitResult::Ftp, "", "", ""},
    };
    for (const Case& c : cases) {
        Url u;
        SplitResult rc = splitUrl(c.url, u);
        EXPECT_EQ(c.rc, rc) << c.url;
        // A refused URL has no parts to compare; the empty strings in those rows are fillers.
        if (rc != SplitResult::Ok) continue;
        EXPECT_EQ(c.host, u.host) << c.url;
        EXPECT_EQ(c.port, u.port) << c.url;
        EXPECT_EQ(c.path, u.path) << c.url;
    }
}

// Feeds blocks; answers whether the assembler wanted more after the last one.
bool feedAll(ResponseAssembler& r, std::initializer_list<std::string> blocks) {
    bool more = true;
    // The answer is overwritten for each block, so an earlier "finished" does not stop the feeding
    // and the last block alone decides. An empty list would return true.
    for (const std::string& b : blocks) more = r.feed(b.data(), b.size()) && r.wantsMore();
    return more;
}

TEST(HttpAssembler, BlocksAreJoinedAndTheEndIsFound) {
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: 1A is 26, the length of the alphabet.
    const std::string body = "5\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n";
    {
        // A chunked body split at every byte decodes whole and ends at its last chunk.
        ResponseAssembler r(false, false);
        // The headers go in as one block because chunk decoding depends on their ending in the
        // first block.
        EXPECT_TRUE(r.feed(head.data(), head.size()));
        size_t i = 0;
        for (; i < body.size(); i++)
            if (!r.feed(body.data() + i, 1)) break;
        // The loop leaves i at the byte on which feed returned false. Here that is the final line
        // feed: a smaller value would mean stopping early, and body.size() would mean the end was
        // never seen.
        EXPECT_EQ(body.size() - 1, i);
        EXPECT_EQ(head + "helloabcdefghijklmnopqrstuvwxyz", r.bytes());
    }
    {
        ResponseAssembler r(false, false);
        // A chunk size this large ends the response at once, and none of the chunk's data is kept.
        EXPECT_FALSE(feedAll(r, {head + "FFFFFFFF\r\nxyz\r\n"}));
        EXPECT_EQ(head, r.bytes());
    }
    {
        // The length label without a blank after its colon reads the whole number.
        ResponseAssembler r(false, false);
        // Five of the 15 bytes have arrived, so ten are still owed; the next block supplies
        // exactly those. Reading just one digit of the length would have ended the response here.
        EXPECT_TRUE(feedAll(r, {"HTTP/1.1 200 OK\r\nContent-Length:15\r\n\r\n12345"}));
        EXPECT_TRUE(feedAll(r, {"1234567890"}) == false);
    }
    {
        ResponseAssembler r(false, false);
        // The label matches in lower case, and a length of zero completes the response although
        // more bytes follow.
        EXPECT_FALSE(feedAll(r, {"HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\nmore"}));
    }
    {
        // Headers that do not end in the first block: everything is kept until the close.
        ResponseAssembler r(false, false);
        EXPECT_TRUE(feedAll(r, {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 0\r\n\r\n", "x"}));
        EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nx", r.bytes());
    }
    {
        ResponseAssembler r(true, false);
        // With the first argument true, neither the zero length nor something that looks like a
        // last chunk ends the response.
        EXPECT_TRUE(feedAll(r, {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", "0\r\n\r\n"}));
    }
}

TEST(HttpUrl, QueryCoding) {
    // These pairs must hold in both directions. A blank becomes "+", other escapes use upper-case
    // hex, and bytes above 127 are coded one by one with no character set conversion.
    struct Case {
        const char* plain;
        const char* encoded;
    } round[] = {
        {"a b&c", "a+b%26c"},
        {"", ""},
        {"$-_.!*'(),~", "$-_.!*'(),%7E"},
        {"\xe9\x80", "%E9%80"},
    };
    for (const Case& c : round) {
        EXPECT_EQ(c.encoded, dovekUrlEncode(c.plain)) << c.plain;
        EXPECT_EQ(c.plain, dovekUrlDecode(c.encoded)) << c.encoded;
    }
    // These inputs are checked for decoding alone. An escape cut short by the end of the text
    // stays as it is; "%zz" ends the text, dropping the b; "%4g" gives the value 4 and uses up the
    // g. Lower-case hex digits are accepted.
    struct Decode {
        const char* in;
        const char* out;
    } decode[] = {
        {"50%", "50%"}, {"%4", "%4"}, {"a%zzb", "a"}, {"%4gx", "\x04x"}, {"%e9", "\xe9"},
        {"a+b", "a b"},
    };
    for (const Decode& d : decode) EXPECT_EQ(d.out, dovekUrlDecode(d.in)) << d.in;
}

}  // namespace
