/*
 * Answers login and cloud-drive calls over local HTTP from state held in memory. A request goes
 * through _serve, which records it, lets the test hold it or replace its answer, and otherwise has
 * _answer route it by path and method. A login runs in order: _authorize stores a code with its
 * redirect address and challenge, _token trades that code for an access token, and _fileRequest
 * accepts only tokens issued by _token. Listing, creating, uploading, downloading and deleting
 * then work on one shared file list, which tests also seed and inspect directly.
 */
#include "fake_drive_server.h"

#include "http_answer.h"
#include "support/local_http_server.h"

#include <QByteArrayMatcher>
#include <QCryptographicHash>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// dump() throws on text that is not valid UTF-8, so callers convert a QString with toStdString()
// first. The ordered json type keeps keys in the order they were set.
QByteArray bytesOf(const Json& json) {
    const std::string text = json.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

FakeDriveServer::Answer jsonAnswer(int status, const Json& json) {
    FakeDriveServer::Answer answer;
    answer.status = status;
    answer.body = bytesOf(json);
    return answer;
}

// The token endpoint's error shape has a plain string under "error", as in
// {"error":"invalid_grant","error_description":"..."}. driveError puts an object under the same
// key, so the two are not interchangeable.
FakeDriveServer::Answer oauthError(int status, const char* error, const char* description) {
    Json json = Json::object();
    json["error"] = error;
    json["error_description"] = description;
    return jsonAnswer(status, json);
}

// Repeats the HTTP status inside the body: 404 gives {"error":{"code":404,"message":"Not Found"}}.
FakeDriveServer::Answer driveError(int status, const char* message) {
    Json error = Json::object();
    error["code"] = status;
    error["message"] = message;
    Json json = Json::object();
    json["error"] = error;
    return jsonAnswer(status, json);
}

// Escapes reserved characters too, so a value cannot end its parameter early: the code 4/code-1
// goes into the address as 4%2Fcode-1.
QString encoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The search syntax the app uses: terms joined by " and ": name = '…', mimeType = '…', trashed = false|true,
// '…' in parents; quoted values escape \ and '.
struct Query {
    // A field without a value means its term was absent and filters nothing; an empty quoted value
    // still filters.
    std::optional<QString> name, mimeType, parent;
    std::optional<bool> trashed;
};

// Reads left to right with one cursor, i, which the lambdas share and advance. Each pass takes one
// term, and a pass after the first must begin with "and". So "name = 'a' and trashed = false"
// fills name and trashed in two passes, and the third finds the end and returns. Empty text, an
// unknown term or a dangling "and" gives nullopt; a repeated term keeps its last value.
std::optional<Query> parseQuery(const QString& text) {
    Query query;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text.at(i) == ' ')
            ++i;
    };
    // On a mismatch only blanks have been consumed, so the caller can try another word at the same
    // place.
    auto literal = [&](const QString& word) {
        skipBlanks();
        if (text.mid(i, word.size()) != word)
            return false;
        i += word.size();
        return true;
    };
    // An empty pair of quotes is a valid, empty value; a missing opening quote or an unclosed
    // string gives nullopt.
    auto quoted = [&]() -> std::optional<QString> {
        skipBlanks();
        if (i >= text.size() || text.at(i) != '\'')
            return std::nullopt;
        ++i;
        QString value;
        while (i < text.size()) {
            const QChar c = text.at(i++);
            // The character after a backslash is taken literally, so 'it\'s' reads as it's instead
            // of ending at the inner quote.
            if (c == '\\') {
                if (i >= text.size())
                    return std::nullopt;
                value += text.at(i++);
            } else if (c == '\'') {
                return value;
            } else {
                value += c;
            }
        }
        return std::nullopt;
    };
    for (bool first = true;; first = false) {
        skipBlanks();
        if (i >= text.size())
            return first ? std::nullopt : std::optional<Query>(query);
        if (!first && !literal(QStringLiteral("and")))
            return std::nullopt;
        skipBlanks();
        if (literal(QStringLiteral("name"))) {
            // The assignment yields the optional itself, so this tests whether a quoted string was
            // read, not whether it has text.
            if (!literal(QStringLiteral("=")) || !(query.name = quoted()))
                return std::nullopt;
        } else if (literal(QStringLiteral("mimeType"))) {
            if (!literal(QStringLiteral("=")) || !(query.mimeType = quoted()))
                return std::nullopt;
        } else if (literal(QStringLiteral("trashed"))) {
            if (!literal(QStringLiteral("=")))
                return std::nullopt;
            if (literal(QStringLiteral("false")))
                query.trashed = false;
            else if (literal(QStringLiteral("true")))
                query.trashed = true;
            else
                return std::nullopt;
        } else if (auto value = quoted()) {
            // In this term the value comes before the keyword, so it is tried only after no field
            // name has matched.
            if (!literal(QStringLiteral("in parents")))
                return std::nullopt;
            query.parent = value;
        } else {
            return std::nullopt;
        }
    }
}

// Takes what follows "boundary=" up to the next semicolon, without surrounding quotes:
// multipart/related; boundary="abc"; x=1 gives abc.
std::optional<QByteArray> boundaryOf(const QByteArray& contentType) {
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    QByteArray boundary = contentType.mid(at + 9);
    const qsizetype semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary = boundary.left(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

struct Part {
    QByteArray contentType;
    QByteArray body;
};

// Splits without copying the body more than once: uploads are large.
std::optional<QList<Part>> partsOf(const QByteArray& body, const QByteArray& boundary) {
    // With boundary b, the body "--b\r\nA: 1\r\n\r\nhi\r\n--b--" goes as follows: at moves from 0
    // to 3, sees CR LF and moves to 5; headEnd is 9 and end is 15, so the part's body is the 2
    // bytes from 13, "hi". Then at becomes 17, the next delimiter, and the "--" at 20 ends the
    // list.
    const QByteArray delimiter = "--" + boundary;
    const QByteArray next = "\r\n" + delimiter;
    // A skipping search: the file's part is most of the body.
    const QByteArrayMatcher nextPart(next);
    QList<Part> parts;
    qsizetype at = body.startsWith(delimiter) ? 0 : body.indexOf(next);
    if (at < 0)
        return std::nullopt;
    // The match begins at the CR LF before the delimiter; stepping over it puts at on the dashes,
    // where the loop expects it.
    if (at > 0)
        at += 2;
    while (true) {
        at += delimiter.size();
        // sliced() needs a range inside the view, hence the clamping. A body that stops right
        // after a delimiter gives a short view, which matches neither case below and is rejected.
        const QByteArrayView after = QByteArrayView(body).sliced(
            qMin(at, body.size()), qMin<qsizetype>(2, qMax<qsizetype>(0, body.size() - at)));
        if (after == "--")
            return parts;
        if (after != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype end = nextPart.indexIn(body, at);
        if (end < 0)
            return std::nullopt;
        // The blank line has to come before the next delimiter; one found later belongs to another
        // part.
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0 || headEnd > end)
            return std::nullopt;
        Part part;
        // Splitting on LF leaves a CR at the end of the line, which trimmed() removes from the
        // value.
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("Content-Type", Qt::CaseInsensitive) == 0)
                part.contentType = line.mid(colon + 1).trimmed();
        }
        part.body = body.mid(headEnd + 4, end - headEnd - 4);
        parts << part;
        // Skips the CR LF only, leaving at on the next delimiter's dashes for the top of the loop.
        at = end + 2;
    }
}

} // namespace

// Field names are matched without regard to case and the first match wins. A missing header and an
// empty one both give an empty value.
QByteArray FakeDriveServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Cuts the query off before decoding, so an encoded question mark (%3F) stays part of the path.
QString FakeDriveServer::Request::path() const {
    const qsizetype mark = target.indexOf('?');
    return QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
}

// A plus sign is left as it is here, unlike in form(). Callers ask for FullyDecoded where a value
// may hold escapes.
QUrlQuery FakeDriveServer::Request::query() const {
    const qsizetype mark = target.indexOf('?');
    return QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
}

QUrlQuery FakeDriveServer::Request::form() const {
    QByteArray text = body;
    // QUrlQuery does not read '+' as a blank, but form encoding does. Replacing it before parsing
    // is right because a real plus arrives as %2B and is decoded only later.
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

FakeDriveServer::FakeDriveServer(QObject* parent)
    : QObject(parent),
      _server(std::make_unique<LocalHttpServer>(
          [this](HttpRequest&& request, const HttpResponder& responder) { _serve(request, responder); })) {}

// Defined here because the header only forward-declares LocalHttpServer, and unique_ptr needs the
// complete type to delete it.
FakeDriveServer::~FakeDriveServer() = default;

QString FakeDriveServer::baseUrl() const {
    return _server->baseUrl();
}

QString FakeDriveServer::issueRefreshToken() {
    // One counter numbers refresh tokens, access tokens, codes and generated file ids alike. On a
    // fresh server a first login gives 4/code-1, ya29.access-2 and 1//refresh-3, so tests should
    // not expect each kind to count from 1.
    const QString token = QStringLiteral("1//refresh-") + QString::number(++_counter);
    _refreshTokens.insert(token);
    return token;
}

// An id that is given is kept without a check for duplicates; lookups by id then find the entry
// added first.
QString FakeDriveServer::addFile(File file) {
    if (file.id.isEmpty())
        file.id = QStringLiteral("f") + QString::number(++_counter);
    _files << file;
    return file.id;
}

// Goes down one level per name, each folder found becoming the parent for the next. An empty path
// returns parent itself. Trashed folders count too, and among siblings of the same name the last
// added wins.
QString FakeDriveServer::folderAt(QString parent, const QStringList& path) const {
    for (const QString& name : path) {
        QString found;
        for (const File& f : _files)
            if (f.name == name && f.mimeType == QLatin1String("application/vnd.google-apps.folder") &&
                f.parents.contains(parent))
                found = f.id;
        if (found.isEmpty())
            return {};
        parent = found;
    }
    return parent;
}

// Looks in all folders and includes trashed files, so two uploads of one name give two entries.
QList<FakeDriveServer::File> FakeDriveServer::filesNamed(const QString& name) const {
    QList<File> found;
    for (const File& file : _files) {
        if (file.name == name)
            found << file;
    }
    return found;
}

std::optional<FakeDriveServer::File> FakeDriveServer::file(const QString& id) const {
    for (const File& file : _files) {
        if (file.id == id)
            return file;
    }
    return std::nullopt;
}

// Compares the decoded path, without the query. An empty method accepts all of them, and requests
// that were stalled or answered by fault are included.
QList<FakeDriveServer::Request> FakeDriveServer::requestsTo(const QString& pathPrefix, const QByteArray& method) const {
    QList<Request> found;
    for (const Request& request : _requests) {
        if (request.path().startsWith(pathPrefix) && (method.isEmpty() || request.method == method))
            found << request;
    }
    return found;
}

// Counts attempts, not successes: a refresh refused for a revoked token is included.
int FakeDriveServer::refreshCount() const {
    int count = 0;
    for (const Request& request : requestsTo(QStringLiteral("/token"))) {
        if (request.form().queryItemValue(QStringLiteral("grant_type")) == QStringLiteral("refresh_token"))
            ++count;
    }
    return count;
}

void FakeDriveServer::_serve(const HttpRequest& received, const HttpResponder& responder) {
    Request request;
    request.method = received.method;
    request.target = received.target;
    request.headers = received.headers;
    request.body = received.body;
    // Recorded before stall and fault are asked, so a test can also see the requests that never
    // reach the fake's own logic.
    _requests.append(request);
    if (stall && stall(request))
        return; // never answered: the connection stays open until the server goes

    // A fault answer bypasses _answer altogether, so the request changes nothing: no code is used
    // up and no file is added or removed.
    std::optional<Answer> faulty = fault ? fault(request) : std::nullopt;
    const Answer answer = faulty ? *faulty : _answer(request);
    HttpAnswer out;
    out.status = answer.status;
    out.contentType = answer.contentType;
    out.headers = answer.headers;
    out.body = answer.body;
    responder.write(out);
}

FakeDriveServer::Answer FakeDriveServer::_answer(const Request& request) {
    const QString path = request.path();
    if (path == QStringLiteral("/o/oauth2/v2/auth") && request.method == "GET")
        return _authorize(request);
    if (path == QStringLiteral("/token") && request.method == "POST")
        return _token(request);
    if (path == QStringLiteral("/login-drive-success/") || path == QStringLiteral("/login-drive-failed/"))
        return Answer{200, "text/html", "<html><body>Flottaxis</body></html>", {}};
    // The bearer token is checked in _fileRequest before the exact path, so an unknown path under
    // these prefixes gives 401 without a valid token and 404 with one.
    if (path.startsWith(QStringLiteral("/drive/v3/files")) || path.startsWith(QStringLiteral("/upload/drive/v3/")))
        return _fileRequest(request);
    return driveError(404, "Not Found");
}

// A wrong client, response type or missing redirect address gets a 400 page and no redirect. Past
// that check the outcome travels in the redirect, errors included. The PKCE challenge is only
// stored here; a missing one shows up when _token refuses the code.
FakeDriveServer::Answer FakeDriveServer::_authorize(const Request& request) {
    const QUrlQuery query = request.query();
    const QString redirectUri = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    if (query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded) != clientId || redirectUri.isEmpty() ||
        query.queryItemValue(QStringLiteral("response_type")) != QStringLiteral("code"))
        return Answer{400, "text/html", "invalid_request", {}};
    // The state goes back in each redirect, with a code or an error, so the app can match it to
    // its login. Appending "?state=" relies on a redirect address that has no query of its own.
    QString location = redirectUri + QStringLiteral("?state=") +
                       encoded(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    if (grantCode) {
        const QString code = QStringLiteral("4/code-") + QString::number(++_counter);
        _codes.insert(code, {redirectUri, query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded),
                             query.queryItemValue(QStringLiteral("code_challenge_method"))});
        location += QStringLiteral("&code=") + encoded(code);
    }
    if (!authorizationError.isEmpty()) {
        location += QStringLiteral("&error=") + encoded(authorizationError);
        if (authorizationErrorDescription)
            location += QStringLiteral("&error_description=") + encoded(*authorizationErrorDescription);
    }
    Answer answer{302, "text/html", {}, {}};
    answer.headers.append({"Location", location.toUtf8()});
    return answer;
}

// Checks the client before the grant, so a request with wrong credentials does not use up its
// code. Access tokens are never withdrawn: expires_in is only reported, and revoke() affects later
// refreshes, not tokens already issued.
FakeDriveServer::Answer FakeDriveServer::_token(const Request& request) {
    const QUrlQuery form = request.form();
    auto field = [&](const char* name) { return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
    if (field("client_id") != clientId || field("client_secret") != clientSecret)
        return oauthError(401, "invalid_client", "The OAuth client was not found.");
    const QString grant = field("grant_type");
    Json token = Json::object();
    if (grant == QStringLiteral("authorization_code")) {
        const QString code = field("code");
        if (!_codes.contains(code))
            return oauthError(400, "invalid_grant", "Malformed auth code.");
        // take() removes the code before the remaining checks, so it works once only: after a
        // wrong redirect address or verifier, a second try with the same code gets invalid_grant.
        const PendingCode pending = _codes.take(code);
        if (field("redirect_uri") != pending.redirectUri)
            return oauthError(400, "redirect_uri_mismatch", "Bad Request");
        // The S256 rule of PKCE: the challenge is the verifier's SHA-256 in URL-safe base64
        // without padding. The 32-byte digest becomes 43 characters, and a trailing '=' would make
        // the comparison fail.
        const QByteArray digest =
            QCryptographicHash::hash(field("code_verifier").toLatin1(), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (pending.method != QStringLiteral("S256") || pending.challenge.isEmpty() ||
            QString::fromLatin1(digest) != pending.challenge)
            return oauthError(400, "invalid_grant", "Missing code verifier.");
        const QString access = QStringLiteral("ya29.access-") + QString::number(++_counter);
        _accessTokens.insert(access);
        token["access_token"] = access.toStdString();
        token["expires_in"] = 3599;
        if (grantRefreshToken)
            token["refresh_token"] = issueRefreshToken().toStdString();
    } else if (grant == QStringLiteral("refresh_token")) {
        // The refresh token stays valid after use and the answer carries no new one, so the app
        // must keep the one it has.
        if (!_refreshTokens.contains(field("refresh_token")))
            return oauthError(400, "invalid_grant", "Token has been expired or revoked.");
        const QString access = QStringLiteral("ya29.access-") + QString::number(++_counter);
        _accessTokens.insert(access);
        token["access_token"] = access.toStdString();
        token["expires_in"] = 3599;
    } else {
        return oauthError(400, "unsupported_grant_type", "Invalid grant_type.");
    }
    token["scope"] = "https://www.googleapis.com/auth/drive.file";
    token["token_type"] = "Bearer";
    return jsonAnswer(200, token);
}

// The three fixed paths are tried first; what follows "/drive/v3/files/" is then taken whole as a
// file id. "Bearer " is 7 characters, hence mid(7) for the token.
FakeDriveServer::Answer FakeDriveServer::_fileRequest(const Request& request) {
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ") || !_accessTokens.contains(QString::fromUtf8(authorization.mid(7))))
        return driveError(401, "Invalid Credentials");
    const QString path = request.path();
    if (path == QStringLiteral("/drive/v3/files") && request.method == "GET")
        return _list(request);
    if (path == QStringLiteral("/drive/v3/files") && request.method == "POST")
        return _create(request);
    if (path == QStringLiteral("/upload/drive/v3/files") && request.method == "POST")
        return _upload(request);
    const QString prefix = QStringLiteral("/drive/v3/files/");
    if (!path.startsWith(prefix))
        return driveError(404, "Not Found");
    const QString id = path.mid(prefix.size());
    for (qsizetype i = 0; i < _files.size(); ++i) {
        if (_files.at(i).id != id)
            continue;
        if (request.method == "DELETE") {
            // Removes the entry at once instead of marking it trashed, and leaves a folder's
            // children in the list. Returning right away keeps the shifted indices out of the
            // loop.
            _files.removeAt(i);
            return Answer{204, {}, {}, {}};
        }
        if (request.method == "GET" && request.query().queryItemValue(QStringLiteral("alt")) == QStringLiteral("media"))
            return Answer{200, "application/octet-stream", _files.at(i).content, {}};
        return driveError(400, "Bad Request");
    }
    return driveError(404, "File not found.");
}

FakeDriveServer::Answer FakeDriveServer::_list(const Request& request) {
    // Blanks in q have to arrive as %20, since query() keeps '+' and the parser rejects it between
    // words. A missing q parses as empty text and gives 400.
    const std::optional<Query> query =
        parseQuery(request.query().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded));
    if (!query)
        return driveError(400, "Invalid Value");
    Json files = Json::array();
    // The terms are combined with "and", and an absent one lets each file through; without a
    // trashed term, trashed files are listed too. Matches come in the order they were added, all
    // in one answer, and none gives an empty array with status 200.
    for (const File& file : _files) {
        if ((query->name && file.name != *query->name) || (query->mimeType && file.mimeType != *query->mimeType) ||
            (query->trashed && file.trashed != *query->trashed) ||
            (query->parent && !file.parents.contains(*query->parent)))
            continue;
        Json item = Json::object();
        item["kind"] = "drive#file";
        item["id"] = file.id.toStdString();
        item["name"] = file.name.toStdString();
        item["mimeType"] = file.mimeType.toStdString();
        files.push_back(item);
    }
    Json json = Json::object();
    json["kind"] = "drive#fileList";
    json["incompleteSearch"] = false;
    json["files"] = files;
    return jsonAnswer(200, json);
}

namespace {
// Parsing with exceptions off turns bad JSON into a value that is no object, so it is refused like
// a missing name. A mimeType that is no string is ignored, but malformed parents are refused.
// Parents need not exist on the drive, and an id in the metadata is not read.
std::optional<FakeDriveServer::File> metadataOf(const QByteArray& body) {
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!json.is_object() || !json.contains("name") || !json["name"].is_string())
        return std::nullopt;
    FakeDriveServer::File file;
    file.name = QString::fromStdString(json["name"].get<std::string>());
    if (json.contains("mimeType") && json["mimeType"].is_string())
        file.mimeType = QString::fromStdString(json["mimeType"].get<std::string>());
    if (json.contains("parents")) {
        if (!json["parents"].is_array())
            return std::nullopt;
        for (const Json& parent : json["parents"]) {
            if (!parent.is_string())
                return std::nullopt;
            file.parents << QString::fromStdString(parent.get<std::string>());
        }
    }
    return file;
}
} // namespace

FakeDriveServer::Answer FakeDriveServer::_create(const Request& request) {
    std::optional<File> file = metadataOf(request.body);
    if (!file)
        return driveError(400, "Invalid metadata");
    // addFile works on its own copy, so the generated id has to be assigned back for the answer to
    // carry it.
    file->id = addFile(*file);
    Json json = Json::object();
    json["kind"] = "drive#file";
    json["id"] = file->id.toStdString();
    json["name"] = file->name.toStdString();
    json["mimeType"] = file->mimeType.toStdString();
    return jsonAnswer(200, json);
}

// Accepts exactly two parts in a fixed order, the JSON metadata and then the content. Each check
// returns before addFile, so a refused upload leaves the drive unchanged.
FakeDriveServer::Answer FakeDriveServer::_upload(const Request& request) {
    if (request.query().queryItemValue(QStringLiteral("uploadType")) != QStringLiteral("multipart"))
        return driveError(400, "Unsupported upload type");
    const QByteArray contentType = request.header("Content-Type");
    const std::optional<QByteArray> boundary = boundaryOf(contentType);
    if (!contentType.startsWith("multipart/related") || !boundary)
        return driveError(400, "Expected a multipart/related body");
    const std::optional<QList<Part>> parts = partsOf(request.body, *boundary);
    if (!parts || parts->size() != 2 || !parts->at(0).contentType.startsWith("application/json"))
        return driveError(400, "Malformed multipart body");
    std::optional<File> file = metadataOf(parts->at(0).body);
    if (!file)
        return driveError(400, "Invalid metadata");
    // The drive takes the content's type when the metadata names none.
    if (file->mimeType.isEmpty())
        file->mimeType = QString::fromUtf8(parts->at(1).contentType);
    file->content = parts->at(1).body;
    // Adds a new entry even when the folder already holds a file of that name; nothing is
    // replaced.
    file->id = addFile(*file);
    Json json = Json::object();
    json["kind"] = "drive#file";
    json["id"] = file->id.toStdString();
    json["name"] = file->name.toStdString();
    json["mimeType"] = file->mimeType.toStdString();
    return jsonAnswer(200, json);
}
