#include "web/http_request.h"

#include <QList>

namespace web {

namespace {

// A method is any HTTP token, of letters in either case, digits and a few marks: only "GET" and
// "HEAD" are answered, and every other well-formed one is refused as a method, not as a
// malformed request.
bool isToken(QByteArrayView text) {
    if (text.isEmpty()) {
        return false;
    }
    for (char c : text) {
        const bool letterOrDigit =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && QByteArrayView("!#$%&'*+-.^_`|~").indexOf(c) < 0) {
            return false;
        }
    }
    return true;
}

bool isTarget(QByteArrayView text) {
    if (!text.startsWith('/')) {
        return false;
    }
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) {
            return false;
        }
    }
    return true;
}

RequestHead refused(RequestHead::Verdict verdict) {
    RequestHead head;
    head.verdict = verdict;
    return head;
}

// Whether a header line announces a body: a Content-Length other than 0, or any
// Transfer-Encoding.
bool announcesBody(QByteArrayView name, QByteArrayView value) {
    const QByteArray lower = name.toByteArray().toLower();
    if (lower == "transfer-encoding") {
        return true;
    }
    return lower == "content-length" && value.trimmed() != "0";
}

} // namespace

RequestHead readHead(QByteArrayView received) {
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        // A head that ends in line feeds alone never gets its CRs: it is refused now, not
        // left to wait until its time is up.
        if (received.contains("\n\n")) {
            return refused(RequestHead::Verdict::malformed);
        }
        return refused(received.size() > largestHead ? RequestHead::Verdict::tooLarge
                                                     : RequestHead::Verdict::incomplete);
    }
    if (end + 4 > largestHead) {
        return refused(RequestHead::Verdict::tooLarge);
    }
    QList<QByteArray> lines = received.first(end).toByteArray().split('\n');
    // Every line but the last ends in CR: the last one's is the end of the head's.
    for (qsizetype index = 0; index + 1 < lines.size(); ++index) {
        if (!lines[index].endsWith('\r')) {
            return refused(RequestHead::Verdict::malformed);
        }
        lines[index].chop(1);
    }
    const QList<QByteArray> parts = lines.front().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !isTarget(parts[1]) ||
        !(parts[2] == "HTTP/1.1" || parts[2] == "HTTP/1.0")) {
        return refused(RequestHead::Verdict::malformed);
    }
    RequestHead head;
    head.verdict = RequestHead::Verdict::ok;
    head.method = parts[0];
    const qsizetype question = parts[1].indexOf('?');
    head.path = question < 0 ? parts[1] : parts[1].first(question);
    head.query = question < 0 ? QByteArray() : parts[1].sliced(question + 1);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray& line = lines[index];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            return refused(RequestHead::Verdict::malformed);
        }
        head.hasBody = head.hasBody || announcesBody(line.first(colon), line.sliced(colon + 1));
    }
    return head;
}

std::optional<QByteArray> queryValue(QByteArrayView query, QByteArrayView name) {
    for (const QByteArray& pair : query.toByteArray().split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals >= 0 && pair.first(equals) == name) {
            return pair.sliced(equals + 1);
        }
    }
    return std::nullopt;
}

} // namespace web
