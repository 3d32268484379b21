// The HTTP client and the URL query coding.
//
// `http` sends one request over one plain TCP connection and returns the whole response,
// status line and headers included. Sends never raise SIGPIPE (a peer that has gone is a
// send error), a partial send is continued, and every wait for data has a time limit, so a
// silent server cannot hold a script for ever.
#include "commands/system/http.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "support/base64.h"
#include "support/crtnum.h"
#include "support/numtext.h"

namespace dovekhttp {

namespace {

// Fetches a page over plain HTTP and codes text for URL queries. dovekCommandHttp reads the
// options, splits the URL, builds the request, resolves and connects, sends, and then feeds each
// received block to a ResponseAssembler, which removes chunk framing and says when the reply is
// complete. Failures travel as Windows socket numbers, partly through the platform's last error,
// which the command reads back for one message. The address list and the socket belong to small
// owner structs, so an early return releases them. The URL coding at the end is independent of the
// client.
constexpr size_t kMaxHost = 256;
constexpr size_t kMaxPort = 256;
constexpr size_t kBlock = 32768;
constexpr size_t kMaxChunkSize = 42;
constexpr int kWouldBlock = 10035;

const char kUserAgent[] =
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.1.22) "
    "Gecko/20090605 SeaMonkey/2.0.12\r\n";

// Null means the system's getaddrinfo.
Resolver g_resolver = nullptr;

// A line break inside the host or path would end its request line early and turn the rest into
// further header lines.
bool hasControl(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Case-insensitive search of needle in [text, text + n); the offset or npos.
size_t findNoCase(const char* text, size_t n, const char* needle) {
    size_t m = strlen(needle);
    // Written as a sum because n - m would wrap round to a huge value when the needle is longer
    // than the text. In that case the loop does not run and the answer is npos.
    for (size_t i = 0; i + m <= n; i++)
        if (strncasecmp(text + i, needle, m) == 0) return i;
    return std::string::npos;
}

// Windows socket numbers for the messages and the last error.
int socketError(int err) {
    // Errors without a case of their own are moved up by 10000, so 5 becomes 10005, and 0 stays 0
    // for "no error".
    switch (err) {
    case EWOULDBLOCK: return kWouldBlock;
    case EINPROGRESS: return 10036;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EPROTONOSUPPORT: return 10043;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case EPIPE:
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case ENOTCONN: return 10057;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: return err ? 10000 + err : 0;
    }
}

// Besides answering the number, this stores it as the last error. The "Socket failed" message of
// dovekCommandHttp takes its number from there.
int noteSocketError(int err) {
    int code = socketError(err);
    plat::set_last_error((uint32_t)code);
    return code;
}

}  // namespace

// Cuts the URL into host, port and path, so "host:8080/a" gives "host", "8080" and "/a". The
// scheme may be missing, which counts as http. out is reset first, and parts the URL does not give
// keep the defaults of Url. For the https and ftp answers nothing has been filled in.
SplitResult splitUrl(const char* url, Url& out) {
    out = Url{};
    const char* rest = url;
    if (strncasecmp(rest, "http://", 7) == 0) rest += 7;
    else if (strncasecmp(rest, "https://", 8) == 0) return SplitResult::Https;
    else if (strncasecmp(rest, "ftp://", 6) == 0) return SplitResult::Ftp;

    const char* slash = strchr(rest, '/');
    size_t authority = slash ? (size_t)(slash - rest) : strlen(rest);
    // The search stops at the first slash, so a colon in the path or query is not taken for a
    // port.
    const char* colon = (const char*)memchr(rest, ':', authority);
    size_t hostLen = colon ? (size_t)(colon - rest) : authority;
    out.host.assign(rest, hostLen < kMaxHost ? hostLen : kMaxHost);
    if (colon) {
        int port = crt_atoi(colon + 1);
        // A port that is empty, zero or not a number leaves the default in place.
        if (port > 0) out.port = std::to_string(port);
    }
    if (slash) {
        out.path = slash;
        // Line ends at the end of the path are dropped before the control character check, which
        // would refuse the URL because of them.
        while (!out.path.empty() && (out.path.back() == '\r' || out.path.back() == '\n'))
            out.path.pop_back();
    }
    if (hasControl(out.host) || hasControl(out.path)) return SplitResult::Invalid;
    return SplitResult::Ok;
}

std::string buildRequest(const Url& url, bool head, bool old, const std::string& user,
                         const std::string& password) {
    std::string req = head ? "HEAD " : "GET ";
    req += url.path;
    while (!req.empty() && (req.back() == '\r' || req.back() == '\n')) req.pop_back();
    // The old form is the request line and a blank line only. No headers are sent, so a user and
    // password have no effect here.
    if (old) return req + " HTTP/1.0\r\n\r\n";
    req += " HTTP/1.1\r\nHost: ";
    req += url.host;
    req += "\r\n";
    req += kUserAgent;
    if (!user.empty()) {
        std::string cred = user;
        if (!password.empty()) cred += ":" + password;
        // The encoder hands back a buffer that is released here. It starts as null so that the
        // free below is also valid when nothing was allocated.
        char* enc = nullptr;
        if (EncodeString64(cred.data(), &enc, (int)cred.size(), 0, 0)) {
            req += "Authorization: Basic ";
            req += enc;
            req += "\r\n";
        }
        free(enc);
    }
    return req + "\r\n";
}

bool ResponseAssembler::wantsMore() const {
    // Counts body bytes only. With 100 header bytes and an expected length of 50, reading ends
    // once text_ holds 150. Without a positive length this stays true, and the end comes from
    // feed, the server closing or the time limit.
    return !(expected_ > 0 && text_.size() - header_len_ >= (size_t)expected_);
}

// Takes the next received block and answers false once the reply is complete. Only the first block
// is searched for headers; what it finds decides how the later ones are treated. Old-style replies
// are kept exactly as they arrive.
bool ResponseAssembler::feed(const char* data, size_t n) {
    blocks_++;
    if (old_ || unexamined_) {
        text_.append(data, n);
        return true;
    }
    if (blocks_ == 1) return firstBlock(data, n);
    if (chunked_) {
        decodeChunks(data, n);
        return state_ != Chunk::Done;
    }
    text_.append(data, n);
    return true;
}

bool ResponseAssembler::firstBlock(const char* data, size_t n) {
    const char* end = (const char*)memmem(data, n, "\r\n\r\n", 4);
    if (!end) {
        // Without the end of the headers in the first block nothing is examined: the
        // response is read as it comes until the server closes.
        unexamined_ = true;
        text_.append(data, n);
        return true;
    }
    // Includes the four bytes of the blank line, so the body starts exactly at this offset, both
    // here and in wantsMore.
    header_len_ = (size_t)(end - data) + 4;
    // Labels count only when they end before the blank line.
    size_t headerText = header_len_ - 2;
    size_t te = findNoCase(data, headerText, "Transfer-Encoding: chunked");
    chunked_ = te != std::string::npos;
    if (chunked_) {
        // Only the headers are copied as they are. The body goes through the decoder, so the chunk
        // sizes never reach the delivered text.
        text_.append(data, header_len_);
        decodeChunks(data + header_len_, n - header_len_);
    } else {
        text_.append(data, n);
    }
    // A HEAD reply, and a 204 or 304 reply, has no body whatever its length says.
    int status = 0;
    if (n > 9 && strncasecmp(data, "HTTP/", 5) == 0) {
        const char* sp = (const char*)memchr(data, ' ', header_len_);
        // The status is the number after the first blank: "HTTP/1.1 204 No Content" gives 204. A
        // reply that does not begin with "HTTP/" keeps status 0 and is treated as having a body.
        if (sp) status = crt_atoi(sp + 1);
    }
    if (head_ || status == 204 || status == 304) return false;
    // Asked before the length is looked for, so chunked coding wins when a reply carries both
    // headers.
    if (chunked_) return state_ != Chunk::Done;
    size_t cl = findNoCase(data, headerText, "Content-Length:");
    if (cl != std::string::npos) {
        // 15 is the length of the label "Content-Length:", so p starts right after the colon.
        const char* p = data + cl + 15;
        const char* stop = data + header_len_;
        while (p < stop && (*p == ' ' || *p == '\t')) p++;
        // The received block has no terminating zero, so the number is copied into a string before
        // it is converted.
        std::string number(p, (size_t)(stop - p));
        long len = crt_atol(number.c_str());
        if (len <= 0) return false;
        expected_ = len;
    }
    return true;
}

// A state machine whose state, partial line and remaining count outlive the call, so a block may
// end anywhere, even inside a size line. For "5\r\nhello\r\n0\r\n\r\n" it reads size 5, appends
// "hello", skips the line end, reads size 0, and the blank line after it ends the reply.
void ResponseAssembler::decodeChunks(const char* data, size_t n) {
    size_t i = 0;
    while (i < n && state_ != Chunk::Done) {
        switch (state_) {
        case Chunk::Size: {
            char c = data[i++];
            if (c != '\n') {
                // Caps what is stored, not what is read: the rest of an overlong line is dropped,
                // while the search for its end goes on.
                if (line_.size() < 1024) line_ += c;
                break;
            }
            // Drops a chunk extension and the CR, so "1A;x=1\r" leaves "1A", a chunk of 26 bytes.
            size_t cut = line_.find_first_of(";\r");
            std::string size = line_.substr(0, cut);
            if (size.size() > kMaxChunkSize) size.resize(kMaxChunkSize);
            line_.clear();
            int32_t value = hextoi(size.c_str());
            if (value < 0) {
                // A size that reads as negative is no chunk: nothing more is taken.
                state_ = Chunk::Done;
            } else if (value == 0) {
                state_ = Chunk::Trailer;
            } else {
                remaining_ = (size_t)value;
                state_ = Chunk::Data;
            }
            break;
        }
        case Chunk::Data: {
            // Takes the smaller of what the block still holds and what the chunk still needs. A
            // chunk of 26 bytes with 10 left in the block takes 10 and waits for 16 more.
            size_t take = n - i < remaining_ ? n - i : remaining_;
            text_.append(data + i, take);
            i += take;
            remaining_ -= take;
            if (remaining_ == 0) state_ = Chunk::DataEnd;
            break;
        }
        case Chunk::DataEnd:
            // The CR LF after the data.
            if (data[i++] == '\n') state_ = Chunk::Size;
            break;
        // Header lines may follow the last chunk. They are read and discarded until a blank line,
        // which still carries its CR here because only the LF is left out of line_.
        case Chunk::Trailer: {
            char c = data[i++];
            if (c != '\n') {
                if (line_.size() < 1024) line_ += c;
                break;
            }
            bool blank = line_.empty() || line_ == "\r";
            line_.clear();
            if (blank) state_ = Chunk::Done;
            break;
        }
        case Chunk::Done:
            break;
        }
    }
}

// Null brings getaddrinfo back. A replacement must build its list so that freeaddrinfo can release
// it, because AddrList does so.
void setResolver(Resolver resolver) {
    g_resolver = resolver;
}

// Answers 0 when the whole text is sent, otherwise the Windows number of the failure, which is
// also stored as the last error. A send that takes nothing counts as a broken connection and gives
// 10054.
int sendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return noteSocketError(n < 0 ? errno : EPIPE);
        done += (size_t)n;
    }
    return 0;
}

}  // namespace dovekhttp

using namespace dovekhttp;

namespace {

// Must be called right after the resolver, since the EAI_SYSTEM case reads errno.
int resolverError(int rc) {
    switch (rc) {
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
    case EAI_MEMORY: return 8;
    case EAI_SYSTEM: return socketError(errno);
    default: return 11003;
    }
}

// var and port point into argv and are usable only while the command runs. Null means the result
// goes to the interpreter, or that the URL's port holds.
struct Options {
    bool complain = true, head = false, old = false;
    long seconds = 30;
    std::string user, password;
    const char* var = nullptr;
    const char* port = nullptr;
};

Options readOptions(int argc, char** argv) {
    Options o;
    // The port and the variable are found by position, the switches by scanning. "http url 8080
    // page -t 5" gives port 8080, variable page and 5 seconds, and "http url - page" keeps the
    // URL's port.
    if (argc > 2 && strcmp(argv[2], "-") != 0 && crt_atoi(argv[2]) > 0) o.port = argv[2];
    if (argc > 3 && argv[3][0] != '-') o.var = argv[3];
    for (int i = 2; i < argc; i++) {
        const char* w = argv[i];
        bool value = i + 1 < argc;
        if (strcmp(w, "-nocomplain") == 0) o.complain = false;
        else if (strcmp(w, "-head") == 0) o.head = true;
        else if (strcmp(w, "-1") == 0) o.old = true;
        else if (strcmp(w, "-t") == 0 && value) o.seconds = crt_atol(argv[i + 1]);
        else if (strcmp(w, "-u") == 0 && value) o.user += argv[i + 1];
        else if (strcmp(w, "-p") == 0 && value) o.password += argv[i + 1];
    }
    if (o.seconds < 0) o.seconds = 0;
    return o;
}

// Waits until fd is ready for events or the time runs out; true when ready.
bool waitFor(int fd, short events, long seconds) {
    pollfd p{fd, events, 0};
    // The cap keeps the product inside an int: 2000000 seconds are 2000000000 milliseconds, just
    // below the limit of 2147483647.
    int ms = seconds > 2000000 ? 2000000000 : (int)(seconds * 1000);
    for (;;) {
        int rc = poll(&p, 1, ms);
        if (rc < 0 && errno == EINTR) continue;
        // poll also reports errors and hang-ups as ready, so true only means that the next call on
        // the socket will not wait; that call tells how things stand.
        return rc > 0;
    }
}

// Connects to the first address that answers within the time limit; -1 and the failure in
// *failure otherwise (0: no address answered; 3: no socket could be made; 1: silent).
int connectTo(addrinfo* list, long seconds, int* failure) {
    *failure = 0;
    // The limit applies to each address separately, so a host with three silent addresses can take
    // three times as long.
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            noteSocketError(errno);
            *failure = 3;
            return -1;
        }
        int flags = fcntl(fd, F_GETFL);
        // A blocking connect would wait as long as the system likes. Without blocking it returns
        // at once with EINPROGRESS, and waitFor applies the limit.
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
            close(fd);
            *failure = 1;
            return -1;
        }
        bool connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS && waitFor(fd, POLLOUT, seconds)) {
            // A refused connect also reports the socket writable: its error tells.
            int err = 0;
            socklen_t len = sizeof err;
            connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            if (!connected) noteSocketError(err);
        } else if (!connected) {
            // errno still holding EINPROGRESS means the wait ran out, which is reported as a
            // timeout, 10060.
            noteSocketError(errno == EINPROGRESS ? ETIMEDOUT : errno);
        }
        if (connected) {
            // Puts blocking mode back, because sendAll treats EWOULDBLOCK as a failure rather than
            // waiting.
            fcntl(fd, F_SETFL, flags);
            return fd;
        }
        close(fd);
    }
    return -1;
}

// The limit is for each wait, not for the whole reply, so a slow server that keeps sending is read
// to the end. A timeout or a receive error just ends the loop, and what has arrived so far is
// kept.
void receive(int fd, ResponseAssembler& response, long seconds) {
    // A wait of at least a second for each block, so that -t 0 still lets a reply in.
    long wait = seconds > 0 ? seconds : 1;
    std::string block(kBlock, '\0');
    while (response.wantsMore()) {
        if (!waitFor(fd, POLLIN, wait)) break;
        ssize_t n = recv(fd, block.data(), kBlock, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!response.feed(block.data(), (size_t)n)) break;
    }
}

struct AddrList {
    addrinfo* list = nullptr;
    ~AddrList() {
        if (list) freeaddrinfo(list);
    }
};

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

int dovekCommandHttp(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    Options opt = readOptions(argc, argv);
    const char* cmd = argv[0];
    int level = interp->callframe->level;
    // Answers 1 whether or not it sets a message: -nocomplain silences the text, not the failure.
    auto fail = [&](auto... args) {
        if (opt.complain) dovekSetErrorMsg(interp, args...);
        return 1;
    };

    Url url;
    switch (splitUrl(argv[1], url)) {
    case SplitResult::Https:
        return fail("%s: %s is not supported at level %i in %s\r\n", cmd, "https", level,
                    dovekProcName(interp));
    case SplitResult::Ftp:
        return fail("%s: %s is not supported at level %i in %s\r\n", cmd, "ftp", level,
                    dovekProcName(interp));
    case SplitResult::Invalid:
        return fail("%s: Invalid URL '%s' at level %i in %s\r\n", cmd, argv[1], level,
                    dovekProcName(interp));
    case SplitResult::Ok:
        break;
    }
    // A port given as an argument overrides the one in the URL.
    if (opt.port) url.port.assign(opt.port, strnlen(opt.port, kMaxPort));
    std::string request = buildRequest(url, opt.head, opt.old, opt.user, opt.password);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    AddrList addrs;
    Resolver resolve = g_resolver ? g_resolver : getaddrinfo;
    int rc = resolve(url.host.c_str(), url.port.c_str(), &hints, &addrs.list);
    if (rc != 0) {
        // After a failure the list pointer has no dependable value, and the destructor of AddrList
        // would pass it to freeaddrinfo.
        addrs.list = nullptr;
        int code = resolverError(rc);
        plat::set_last_error((uint32_t)code);
        return fail("http: Connect failed with socket error %d at level %i in %s\r\n", code,
                    level, dovekProcName(interp));
    }
    Socket sock;
    int failure = 0;
    sock.fd = connectTo(addrs.list, opt.seconds, &failure);
    if (sock.fd < 0) {
        if (failure == 1) return 1;
        if (failure == 3)
            return fail("%s: Socket failed with error %ld at level %i in %s\r\n", cmd,
                        (long)plat::last_error(), level, dovekProcName(interp));
        return fail("%s: Unable to connect to server '%s' at level %i in %s\r\n", cmd,
                    url.host.c_str(), level, dovekProcName(interp));
    }
    if (int err = sendAll(sock.fd, request))
        return fail("%s: Send failed. error %d at level %i in %s\r\n", cmd, err, level,
                    dovekProcName(interp));

    ResponseAssembler response(opt.old, opt.head);
    receive(sock.fd, response, opt.seconds);
    // The delivered text ends at the first zero byte of the response.
    const char* text = response.bytes().c_str();
    if (!*text)
        return fail("%s: Unknown %s at level %i in %s\r\n", cmd, "Error", level,
                    dovekProcName(interp));
    // With a variable named, the text goes there and the command's own result is empty. A failure
    // to set the variable is passed on with its own code.
    if (opt.var) {
        if (int code = dovekSetVar(interp, opt.var, text)) return code;
        return dovekSetResult(interp, "");
    }
    dovekSetResult(interp, text);
    return 0;
}

// Codes byte by byte: "a b&c" becomes "a+b%26c". A plus sign is not in the list of kept characters
// and becomes "%2B", so that decoding does not turn it into a blank.
std::string dovekUrlEncode(const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        unsigned char c = *p;
        if (c == ' ') out += '+';
        else if (isalnum(c) || strchr("$-_.!*'(),", c)) out += (char)c;
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Reverses the coding: "%41+b" gives "A b". A percent sign with fewer than two characters after it
// is copied as it stands.
std::string dovekUrlDecode(const char* text) {
    std::string out;
    size_t n = strlen(text);
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        if (c == '%' && n - i > 2) {
            int hi = hexdigitval(text[i + 1]), lo = hexdigitval(text[i + 2]);
            i += 2;
            if (hi < 0) break;  // byte 0 ends the text
            // When only the first character is a hex digit, it alone gives the byte, and both
            // characters are still consumed.
            int byte = lo < 0 ? hi : hi * 16 + lo;
            if (byte == 0) break;
            out += (char)byte;
        } else if (c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Takes exactly one argument, so text with blanks has to be quoted in the script.
int dovekCommandUrlencode(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    dovekSetResult(interp, dovekUrlEncode(argv[1]).c_str());
    return 0;
}

int dovekCommandUrldecode(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    dovekSetResult(interp, dovekUrlDecode(argv[1]).c_str());
    return 0;
}
