// The HTTP client (`http`) and the URL query coding (`urlencode`, `urldecode`).
//
// The client is split in three so that the pieces that decide what goes over the wire can be
// tested without a socket: the URL splitter and request builder, the response assembler
// (fed received blocks, it says when the response is complete), and the socket I/O.
#pragma once
#include <netdb.h>

#include <cstddef>
#include <string>

#include "core/dovek.h"

int dovekCommandHttp(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandUrlencode(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandUrldecode(dovekInterp* interp, int argc, char** argv, void* privdata);

// Query-string coding. Encoding keeps letters, digits and "$-_.!*'(),", writes a blank as
// "+" and every other byte as "%XX"; decoding turns "+" into a blank and "%XX" into its byte
// (a first character that is no hex digit gives byte 0, which ends the text).
std::string dovekUrlEncode(const char* text);
std::string dovekUrlDecode(const char* text);

namespace dovekhttp {

// A URL taken apart: host (at most 256 characters), port text ("80" unless the URL names a
// port) and path ("/" when the URL has none).
struct Url {
    std::string host;
    std::string port = "80";
    std::string path = "/";
};

enum class SplitResult { Ok, Https, Ftp, Invalid };

// Splits url. The authority ends at the first "/"; a port is read only from a ":" before
// it. Trailing CR and LF are dropped from the path; a control byte left in the host or the
// path makes the URL invalid (it would start a header or a second request).
SplitResult splitUrl(const char* url, Url& out);

// The request bytes: "GET" or "HEAD", the path, and with old the bare HTTP/1.0 request line;
// else HTTP/1.1 with Host, the fixed User-Agent line and, for a non-empty user, Basic
// credentials ("user" alone, or "user:password" when the password is not empty).
std::string buildRequest(const Url& url, bool head, bool old, const std::string& user,
                         const std::string& password);

// Collects a response from the blocks it is fed in the order received. feed answers false
// once the response is complete (the expected length reached, the last chunk and its
// trailers seen, the headers of a HEAD, 204 or 304 reply); the caller then stops reading.
class ResponseAssembler {
public:
    ResponseAssembler(bool old, bool head) : old_(old), head_(head) {}
    bool feed(const char* data, size_t n);
    // false when the expected body length has been received before the next read.
    bool wantsMore() const;
    // Every byte kept, zero bytes included.
    const std::string& bytes() const { return text_; }

private:
    enum class Chunk { Size, Data, DataEnd, Trailer, Done };
    bool firstBlock(const char* data, size_t n);
    void decodeChunks(const char* data, size_t n);

    bool old_, head_;
    std::string text_;
    size_t blocks_ = 0;
    size_t header_len_ = 0;
    long expected_ = 0;
    bool unexamined_ = false;
    bool chunked_ = false;
    Chunk state_ = Chunk::Size;
    std::string line_;
    size_t remaining_ = 0;
};

// The name resolver the client calls (getaddrinfo unless a test puts in its own; nullptr
// puts the system's back).
using Resolver = int (*)(const char* host, const char* service, const addrinfo* hints,
                         addrinfo** result);
void setResolver(Resolver resolver);

// Sends the whole text, continuing after partial sends; never raises SIGPIPE. 0, or the
// Windows socket number of the failure (also made the last error).
int sendAll(int fd, const std::string& text);

}  // namespace dovekhttp
