#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace web {

// The head of a request as the server reads it, or why it is refused. Only the request line and
// whether a body is announced count: the server answers nothing else of it.
struct RequestHead {
    enum class Verdict { incomplete, ok, malformed, tooLarge };
    Verdict verdict = Verdict::incomplete;
    QByteArray method;
    QByteArray path;  // as sent, never decoded: it is only compared with the server's own paths
    QByteArray query; // after "?", as sent
    bool hasBody = false;
};

// The most a request's line and headers may take, in bytes.
inline constexpr qsizetype largestHead = 8 * 1024;

// Reads the request head from what arrived so far: incomplete until its empty line, tooLarge
// once more than largestHead arrived without one (or the head is longer), malformed for a
// request line that is not "METHOD /target HTTP/1.x", a header line without its colon, or a
// line ended by a line feed alone.
RequestHead readHead(QByteArrayView received);

// The value of `name` in a query "a=1&b=2"; nothing when it is not there.
std::optional<QByteArray> queryValue(QByteArrayView query, QByteArrayView name);

} // namespace web
